// opal --version: this program's version and that of the OPal.dll it loads,
// as the library's version query answers it (or, for a library without the
// query, its version resource).

#include <windows.h>

#include <string>

#include "base/process.h"
#include "base/version_info.h"
#include "commands.h"
#include "console.h"
#include "opal/opal.h"

namespace opaltool {
namespace {

// The library's own answer, found by name so that a library older than the
// query is still named with its version resource.
std::wstring LibraryVersion(HMODULE module, const std::wstring& library) {
    using VersionText = const opal_char*(OPAL_CALL*)();
    using VersionNumber = unsigned int(OPAL_CALL*)();
    const auto find = [module](const char* name) { return reinterpret_cast<void*>(::GetProcAddress(module, name)); };
    const auto text = reinterpret_cast<VersionText>(find("opal_GetVersionString"));
    const auto number = reinterpret_cast<VersionNumber>(find("opal_GetVersion"));
    if (text != nullptr && number != nullptr) {
        if (number() != OPAL_VERSION)
            PrintError(L"opal: OPal.dll is version " + std::wstring(text()) + L", this program was built with " +
                       L"" OPAL_VERSION_STRING);
        return text();
    }
    const std::wstring resource = opal::version::FileVersionText(library, L"ProductVersion");
    return resource.empty() ? std::wstring(L"(no version query or resource)") : resource;
}

}  // namespace

int PrintVersion() {
    PrintLine(L"opal " OPAL_VERSION_STRING);
    const HMODULE module = LibraryModule();
    if (module == nullptr) {
        PrintError(L"opal: cannot load OPal.dll: " + SystemMessage(::GetLastError()));
        return kFailed;
    }
    const std::wstring library = opal::process::ModuleFileName(module);
    PrintLine(L"OPal.dll " + LibraryVersion(module, library) + L" " + library);
    return kOk;
}

}  // namespace opaltool
