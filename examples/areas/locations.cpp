// Support directories and library loading. The support directory is the
// folder of OPal.dll until a caller sets one; the colour profiles are in its
// Resources folder, the CMaps in Resources\CMap.
#include <windows.h>

#include <string>

#include <opal/opal.h>

#include "check.h"

int main() {
    wchar_t support[260], cmap[260], resources[260];
    Check(opal_Directory_GetSupportDirectory(support, 260) == 1, "the support directory");
    opal_Directory_GetCMapDirectory(cmap, 260);  // 1 only when the folder exists
    Check(opal_Directory_GetSupportResourcesDirectory(resources, 260) == 1, "its Resources folder");
    printf("support:   %ls\nresources: %ls\nCMaps:     %ls\n", support, resources, cmap);

    // A setting replaces the default; the empty text brings it back.
    Check(opal_Directory_SetCMapDirectory(L"C:\\maps\\") == 1, "a CMap directory set");
    wchar_t set[260];
    opal_Directory_GetCMapDirectory(set, 260);
    Check(std::wstring(set) == L"C:\\maps", "stored without its final backslash");
    opal_Directory_SetCMapDirectory(L"");

    // ".dll" is added to a name without an extension; the module belongs to
    // the caller.
    HMODULE version = static_cast<HMODULE>(opal_LoadLibraryW(L"version"));
    Check(version != nullptr, "version.dll loaded by its short name");
    if (version != nullptr) ::FreeLibrary(version);
    Check(opal_LoadLibraryW(L"no_such_library") == nullptr, "a missing library is null");
    // A relative name of a support library is taken below the support directory.
    HMODULE self = static_cast<HMODULE>(opal_LoadSupportLibrary(L"OPal.dll"));
    Check(self != nullptr && self == ::GetModuleHandleW(L"OPal.dll"), "a support library");
    if (self != nullptr) ::FreeLibrary(self);
    return Finish("locations");
}
