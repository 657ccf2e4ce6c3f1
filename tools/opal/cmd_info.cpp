// opal info: where the library and this program live, the framework's
// support directories, and a few system facts.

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
    // The text is copied into the returned string before the local buffer goes. When the library
    // answers 0 the buffer is not read at all.
    return opal_Path_GetExecutablePath(buffer, 32768) ? buffer : L"(unknown)";
}

// This process's tracer settings, as the library's module tracer maps them.
std::wstring TracerSummary() {
    // The cast is unchecked: TracerSettings as compiled here must have the same layout as the
    // block the library hands out.
    const auto* block = static_cast<const orvex::trace::TracerSettings*>(opal_GetTracerMemBlock());
    if (block == nullptr) return L"(no settings block)";
    // The length is bounded by kPathUnits, so a log name that fills its array without a terminator
    // is not read past the end.
    const std::wstring log(block->LogFile, wcsnlen(block->LogFile, orvex::trace::kPathUnits));
    return L"level " + std::to_wstring(block->Level) + L", output mode " + std::to_wstring(block->OutputMode) +
           L", log " + (log.empty() ? L"(none)" : log);
}

using DirectoryGetter = int(OPAL_CALL*)(opal_char*, unsigned int);

// One of the library's directories and whether it exists; "(none)" when it
// is empty.
std::wstring DirectoryLine(DirectoryGetter get) {
    // Static to keep 32768 characters off the stack. The calls share it, so they must not overlap,
    // and each returns a copy of the text.
    static wchar_t buffer[32768];
    // Cleared on each call because the getter's return value is ignored: one that writes nothing
    // then gives "(none)", not the directory of the call before.
    buffer[0] = L'\0';
    get(buffer, 32768);
    if (buffer[0] == L'\0') return L"(none)";
    return std::wstring(buffer) + (opal_Directory_Exists(buffer) ? L" (exists)" : L" (does not exist)");
}

int Info(const Verb&, const Parsed&) {
    const HMODULE library = LibraryModule();
    // Both branches have to be std::wstring for the conditional to compile, hence the explicit
    // conversion of the literal.
    PrintLine(L"library:     " + (library ? opal::process::ModuleFileName(library) : std::wstring(L"(not loaded)")));
    PrintLine(L"executable:  " + ExecutablePath());
    PrintLine(L"tick count:  " + std::to_wstring(opal_GetTickCount()));
    PrintLine(L"thread id:   " + std::to_wstring(opal_GetCurrentThreadId()));
    std::wstring tempRoot, tempFolder;
    // DefaultTempFolders constructs a temporary file manager, takes its directory as the folder
    // and that directory's parent as the root. It turns a standard exception into false, so a
    // failure costs these two lines and not the rest of the report.
    if (DefaultTempFolders(&tempRoot, &tempFolder)) {
        PrintLine(L"temp root:   " + tempRoot);
        PrintLine(L"temp folder: " + tempFolder);
    } else {
        // The report goes on after this line, and the exit status is still kOk.
        PrintLine(L"temp root:   (Unable to get temp directory.)");
    }
    PrintLine(L"tracer:      " + TracerSummary());
    // The five getters have the same signature, so DirectoryLine can take each as a pointer and
    // treat an empty or absent directory in one way.
    PrintLine(L"support:     " + DirectoryLine(opal_Directory_GetSupportDirectory));
    PrintLine(L"resources:   " + DirectoryLine(opal_Directory_GetSupportResourcesDirectory));
    PrintLine(L"CMaps:       " + DirectoryLine(opal_Directory_GetCMapDirectory));
    PrintLine(L"profiles:    " + DirectoryLine(opal_Directory_GetColorProfileDirectory));
    PrintLine(L"fonts:       " + DirectoryLine(opal_Directory_GetFontDirectory));
    return kOk;
}

}  // namespace

const Command& InfoCommand() {
    static const Command command{
        L"info",
        L"the library's and this program's paths, support directories and system facts",
        {{L"info", {}, {},
          L"Show where OPal.dll and this program live, the tick count, the thread id, this process's temporary "
          L"folder, its tracer settings and the framework's support directories, one \"name: value\" line each.",
          L"", Info}}};
    return command;
}

}  // namespace opaltool
