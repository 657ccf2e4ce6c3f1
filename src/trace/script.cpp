// The script-processor alert: the script error file, its viewer and the
// script processor's log records.

#include <windows.h>
#include <shlwapi.h>

#include <cwchar>
#include <vector>

#include "base/process.h"
#include "trace/detail.h"

namespace orvex::trace {
namespace {

// The viewer's command line must fit 259 characters.
constexpr std::size_t kLongestCommandLine = kTextUnits - 1;

using SystemFolderQuery = UINT(WINAPI*)(LPWSTR, UINT);

// notepad.exe in a system folder; empty when the system has no such folder
// (GetSystemWow64DirectoryW on 32-bit Windows).
std::wstring NotepadIn(SystemFolderQuery folder) {
    wchar_t directory[MAX_PATH] = {};
    const UINT n = folder(directory, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return std::wstring();
    return std::wstring(directory, n) + L"\\notepad.exe";
}

std::wstring SystemNotepad() { return NotepadIn(&::GetSystemDirectoryW); }

// The text quoted when it holds a space, as PathQuoteSpacesW does; empty
// when the quoted text would not fit a path buffer.
std::wstring QuoteSpaces(const std::wstring& text) {
    if (text.size() >= MAX_PATH) return std::wstring();
    wchar_t buffer[MAX_PATH] = {};
    text.copy(buffer, text.size());
    ::PathQuoteSpacesW(buffer);
    if (std::wcschr(buffer, L' ') != nullptr && buffer[0] != L'"') return std::wstring();
    return buffer;
}

// Whether the process runs the Notepad that StopScriptProcessing starts. On
// 64-bit Windows a 32-bit process that starts the system folder's Notepad
// runs SysWOW64's (the file system redirects System32), and the system may
// report the image under either folder; 32-bit Windows has System32 only,
// and a 64-bit process starts System32's own.
bool IsSystemNotepad(HANDLE process) {
    std::vector<wchar_t> path(32768);
    DWORD size = static_cast<DWORD>(path.size());
    if (!::QueryFullProcessImageNameW(process, 0, path.data(), &size)) return false;
#if defined(_WIN64)
    for (const SystemFolderQuery folder : {&::GetSystemDirectoryW}) {
#else
    for (const SystemFolderQuery folder : {&::GetSystemDirectoryW, &::GetSystemWow64DirectoryW}) {
#endif
        const std::wstring notepad = NotepadIn(folder);
        if (!notepad.empty() &&
            ::CompareStringOrdinal(path.data(), static_cast<int>(size), notepad.c_str(),
                                   static_cast<int>(notepad.size()), TRUE) == CSTR_EQUAL)
            return true;
    }
    return false;
}

}  // namespace

void Tracer::SetScriptErrorFile(const wchar_t* path) {
    if (!CloseErrorViewer()) return;
    if (m_Block == nullptr || path == nullptr) return;
    const std::size_t length = std::wcslen(path);
    if (length + 1 <= kPathUnits) detail::StoreField(m_Block->ScriptErrorFile, path, length);
}

void Tracer::SetScriptFile(const wchar_t* name) {
    if (m_Block == nullptr || name == nullptr) return;
    const std::size_t length = std::wcslen(name);
    if (length + 1 <= kPathUnits) detail::StoreField(m_Block->ScriptFile, name, length);
}

void Tracer::SetCommandName(const wchar_t* name) {
    if (m_Block == nullptr || name == nullptr) return;
    const std::size_t length = std::wcslen(name);
    if (length + 1 <= kTextUnits) detail::StoreField(m_Block->CommandName, name, length);
}

bool Tracer::HasScriptErrorFile() const {
    return m_Block != nullptr && !detail::FieldIsEmpty(m_Block->ScriptErrorFile);
}

void Tracer::AppendScriptErrorText(const wchar_t* text) const {
    if (text == nullptr || m_Block == nullptr || detail::FieldIsEmpty(m_Block->ScriptErrorFile)) return;
    const opal::ErrorStatePreserver keepCallersErrors;
    const std::wstring path = detail::FieldText(m_Block->ScriptErrorFile);
    if (!path.empty()) detail::AppendRecord(path.c_str(), text);
}

void Tracer::StopScriptProcessing() {
    if (m_Block == nullptr || detail::FieldIsEmpty(m_Block->ScriptErrorFile)) return;
    const std::wstring path = detail::FieldText(m_Block->ScriptErrorFile);
    const opal::ErrorStatePreserver keepCallersErrors;
    if (path.empty() || ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    AppendScriptError(this, L"\nStop script processing.");

    wchar_t longPath[MAX_PATH] = {};
    const DWORD n = ::GetLongPathNameW(path.c_str(), longPath, MAX_PATH);
    const std::wstring shown = n > 0 && n < MAX_PATH ? std::wstring(longPath, n) : path;
    const std::wstring program = QuoteSpaces(L"notepad.exe");
    const std::wstring file = QuoteSpaces(shown);
    if (file.empty()) return;
    std::wstring commandLine = program + L" " + file;
    if (commandLine.size() > kLongestCommandLine) return;  // no viewer for a line that does not fit

    // The system's own Notepad by its full path: a search by name would try
    // the current directory first.
    const std::wstring application = SystemNotepad();
    if (application.empty()) return;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                          CREATE_DEFAULT_ERROR_MODE, nullptr, nullptr, &startup, &started))
        return;
    opal::ScopedHandle thread(started.hThread), process(started.hProcess);
    SaveViewerProcessId(started.dwProcessId);
}

bool Tracer::CloseErrorViewer() const {
    DWORD viewer = 0;
    {
        opal::ScopedRegKey key = detail::OpenTracerKey(KEY_ALL_ACCESS);
        if (!key) return false;
        viewer = opal::registry::ReadNumber(key.Get(), (ExecutableName() + L"_pid").c_str());
    }
    if (viewer == 0) return true;
    SaveViewerProcessId(0);
    if (viewer == ::GetCurrentProcessId()) return true;

    // The handle keeps the id from being reused while it is held. Ids are
    // reused: a process that cannot be opened, or whose image is not the
    // system's Notepad, is not the viewer, which has therefore ended. Only
    // the viewer's visible top-level window is asked to close, not a hidden
    // helper window of the same process.
    opal::ScopedHandle process(
        ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, viewer));
    if (!process || !IsSystemNotepad(process.Get())) return true;

    const HWND window = opal::process::FindVisibleWindow(viewer);
    if (window == nullptr) return true;
    if (!::SendMessageTimeoutW(window, WM_SYSCOMMAND, SC_CLOSE, 0, SMTO_BLOCK, 5000, nullptr)) return false;
    return ::WaitForSingleObject(process.Get(), 5000) == WAIT_OBJECT_0;
}

// ---- Free operations ------------------------------------------------------------

void AppendScriptError(Tracer* tracer, const wchar_t* format, ...) {
    if (format == nullptr || tracer == nullptr || !tracer->HasScriptErrorFile()) return;
    const opal::ErrorStatePreserver keepCallersErrors;
    va_list args;
    va_start(args, format);
    const std::wstring text = detail::FormatMessageText(format, args);
    va_end(args);
    tracer->AppendScriptErrorText(text.data());
}

void WriteScriptError(Tracer* tracer, const wchar_t* format, ...) {
    if (format == nullptr || tracer == nullptr || !tracer->HasScriptErrorFile()) return;
    const opal::ErrorStatePreserver keepCallersErrors;
    va_list args;
    va_start(args, format);
    const std::wstring message = detail::FormatMessageText(format, args);
    va_end(args);
    const TracerSettings* block = tracer->GetBlock();
    if (block == nullptr) return;
    if (!detail::FieldIsEmpty(block->ScriptFile))
        AppendScriptError(tracer, L"\nScript file name: '%ls'.", detail::FieldText(block->ScriptFile).c_str());
    if (!detail::FieldIsEmpty(block->CommandName))
        AppendScriptError(tracer, L"Command name: '%ls'.", detail::FieldText(block->CommandName).c_str());
    tracer->AppendScriptErrorText(message.data());
}

namespace {
void ScriptProcessorRecord(std::wstring& record, const wchar_t* message, std::size_t length) {
    record.append(L"Script Processor:\n").append(message, length);
}
}  // namespace

void WriteScriptProcessor(Tracer* tracer, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    detail::WriteFormattedRecord(tracer, kTrace, format, args, ScriptProcessorRecord);
    va_end(args);
}

}  // namespace orvex::trace
