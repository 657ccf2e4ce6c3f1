// opal info: where the library and this program live, and a few system facts.

#include <windows.h>

#include <cwchar>
#include <string>

#include "base/process.h"
#include "commands.h"
#include "console.h"
#include "opal/opal.h"
#include "opal/tracer.h"
#include "default_temp_folders.h"

namespace opaltool {
namespace {

std::wstring ExecutablePath() {
    wchar_t buffer[32768];
    return opal_Path_GetExecutablePath(buffer, 32768) ? buffer : L"(unknown)";
}

// This process's tracer settings, as the library's module tracer maps them.
std::wstring TracerSummary() {
    const auto* block = static_cast<const orvex::trace::TracerSettings*>(opal_GetTracerMemBlock());
    if (block == nullptr) return L"(no settings block)";
    const std::wstring log(block->LogFile, wcsnlen(block->LogFile, orvex::trace::kPathUnits));
    return L"level " + std::to_wstring(block->Level) + L", output mode " + std::to_wstring(block->OutputMode) +
           L", log " + (log.empty() ? L"(none)" : log);
}

int Info(const Verb&, const Parsed&) {
    // The first call loads the library (it is bound lazily), so that its
    // module is known below.
    const std::wstring executable = ExecutablePath();
    PrintLine(L"library:     " + opal::process::ModuleFileName(::GetModuleHandleW(L"OPal.dll")));
    PrintLine(L"executable:  " + executable);
    PrintLine(L"tick count:  " + std::to_wstring(opal_GetTickCount()));
    PrintLine(L"thread id:   " + std::to_wstring(opal_GetCurrentThreadId()));
    std::wstring tempRoot, tempFolder;
    if (DefaultTempFolders(&tempRoot, &tempFolder)) {
        PrintLine(L"temp root:   " + tempRoot);
        PrintLine(L"temp folder: " + tempFolder);
    } else {
        PrintLine(L"temp root:   (Unable to get temp directory.)");
    }
    PrintLine(L"tracer:      " + TracerSummary());
    return kOk;
}

}  // namespace

const Command& InfoCommand() {
    static const Command command{
        L"info",
        L"the library's and this program's paths and system facts",
        {{L"info", {}, {},
          L"Show where OPal.dll and this program live, the tick count, the thread id, this process's temporary "
          L"folder and its tracer settings, one \"name: value\" line each.",
          L"", Info}}};
    return command;
}

}  // namespace opaltool
