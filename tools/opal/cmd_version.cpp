// opal --version: this program's version and that of the OPal.dll it loads,
// read from the DLL's version resource.

#include <windows.h>

#include <string>

#include "base/process.h"
#include "base/version_info.h"
#include "commands.h"
#include "console.h"
#include "opal/opal.h"

namespace opaltool {

int PrintVersion() {
    PrintLine(L"opal " OPAL_VERSION_STRING);
    const HMODULE module = LibraryModule();
    if (module == nullptr) {
        PrintError(L"opal: cannot load OPal.dll: " + SystemMessage(::GetLastError()));
        return kFailed;
    }
    const std::wstring library = opal::process::ModuleFileName(module);
    const std::wstring version = opal::version::FileVersionText(library, L"ProductVersion");
    PrintLine(L"OPal.dll " + (version.empty() ? std::wstring(L"(no version resource)") : version) + L" " + library);
    return kOk;
}

}  // namespace opaltool
