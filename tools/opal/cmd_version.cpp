// opal --version: this program's version and that of the OPal.dll it loaded,
// read from the DLL's version resource.

#include <windows.h>

#include <string>

#include "base/process.h"
#include "base/version_info.h"
#include "commands.h"
#include "console.h"
#include "opal/opal.h"

namespace opaltool {

int RunVersion(int argc, wchar_t** /*argv*/) {
    if (argc != 1) return UsageError(L"--version");
    PrintLine(L"opal " OPAL_VERSION_STRING);
    const std::wstring library = opal::process::ModuleFileName(::GetModuleHandleW(L"OPal.dll"));
    const std::wstring version = opal::version::FileVersionText(library, L"ProductVersion");
    PrintLine(L"OPal.dll " + (version.empty() ? std::wstring(L"(no version resource)") : version) + L" " + library);
    return kOk;
}

}  // namespace opaltool
