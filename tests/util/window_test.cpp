// What the library shows to people: opal_Alert's message box, and nothing
// else from any other export, whatever its input. Failed wxWidgets
// assertions inside the library become records of the log instead.

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/process.h"
#include "opal/opal.h"
#include "support/log_capture.h"
#include "support/test_kit.h"

namespace {

std::wstring WindowText(HWND window) {
    wchar_t text[512] = {};
    ::GetWindowTextW(window, text, 512);
    return text;
}

// The text of a message box: its static control holds the message.
std::wstring MessageBoxText(HWND box) {
    wchar_t text[512] = {};
    ::GetDlgItemTextW(box, 0xFFFF, text, 512);
    return text;
}

// Runs `work` on a thread of its own. Every visible window of this process
// that appears meanwhile is recorded and dismissed, so a call that waits for
// a person is freed; a call that does not return within the time limit
// fails the test.
struct Watched {
    std::vector<std::wstring> windows;  // "caption | message" of each
    bool finished = false;
};

Watched RunWatched(std::function<void()> work, DWORD limitMs = 120000) {
    Watched watched;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    const DWORD start = ::GetTickCount();
    while (!done && ::GetTickCount() - start < limitMs) {
        if (HWND window = opal::process::FindVisibleWindow(::GetCurrentProcessId())) {
            watched.windows.push_back(WindowText(window) + L" | " + MessageBoxText(window));
            ::PostMessageW(window, WM_COMMAND, IDOK, 0);
            ::PostMessageW(window, WM_CLOSE, 0, 0);
            // Wait for it to go before looking again.
            for (int i = 0; i < 100 && ::IsWindow(window) && ::IsWindowVisible(window); ++i) ::Sleep(20);
        }
        ::Sleep(10);
    }
    watched.finished = done;
    if (done)
        worker.join();
    else
        worker.detach();  // still blocked: the test fails, the program ends with it
    return watched;
}

struct AlertCase {
    const wchar_t* message;
    const wchar_t* caption;
};

TEST(Alert, ShowsABoxWithTheCaptionAndTheMessageAndAnswersZero) {
    const AlertCase cases[] = {{L"Disk full", L"Export"}, {nullptr, nullptr}, {L"only a message", nullptr}};
    for (const auto& c : cases) {
        int answer = -1;
        const Watched w = RunWatched([&] { answer = opal_Alert(c.message, c.caption); });
        ASSERT_TRUE(w.finished) << "the box was not dismissed";
        EXPECT_EQ(0, answer);
        ASSERT_EQ(1u, w.windows.size());
        EXPECT_EQ(std::wstring(c.caption ? c.caption : L"") + L" | " + (c.message ? c.message : L""), w.windows[0]);
    }
}

// Inputs that reach wxWidgets' failure paths: drives that do not exist, a
// drive-relative path on one, device names, wildcards, a server that does
// not answer, paths longer than any buffer.
std::vector<std::wstring> AwkwardPaths() {
    return {L"q:", L"%:x", L"q:x", L"q:\\", L"q:\\..\\..", L"\\\\?\\q:\\x", L"::", L"\\\\", L"\\\\.\\",
            L"\\\\no-such-server\\share\\x", L"CON", L"NUL:", L"C:\\CON\\x", L"*", L"?\\*", L"<>|\"",
            L"C:\\no-such-folder\\*.*", std::wstring(300, L'a'), L"C:\\" + std::wstring(400, L'b'), L" ", L".", L"..",
            L"x:\\y\\..\\..\\..\\z", L""};
}

int OPAL_CALL Accept(const opal_char*, void*) { return 1; }

// Whether removing the tree that a path names can harm nothing outside the
// test's folder: it names nothing that exists, or something inside it.
// (The library resolves some awkward paths to the drive's root or to the
// current folder's parent.)
bool HarmlessToDelete(const wchar_t* path, const std::wstring& inside) {
    wchar_t full[2048] = L"";
    opal_Path_GetFullPath(path, 2048, full);
    if (full[0] == L'\0' || ::GetFileAttributesW(full) == INVALID_FILE_ATTRIBUTES) return true;
    // What the system makes of the library's answer ("x\.." is x's parent).
    wchar_t target[2048] = L"";
    const DWORD n = ::GetFullPathNameW(full, 2048, target, nullptr);
    if (n == 0 || n >= 2048) return false;
    const std::wstring prefix = inside + L"\\";
    return _wcsnicmp(target, prefix.c_str(), prefix.size()) == 0;
}

// Every flat export except opal_Alert, with each awkward input in each text
// argument. The current folder is `scratch`.
void CallEveryExport(const wchar_t* p, const std::wstring& scratch) {
    wchar_t out[64];
    wchar_t edit[1024] = L"";
    char narrow[1024] = "";
    opal_Path_Combine(p, p, 64, out);
    opal_Path_Combine(p, L"x", 64, out);
    opal_Path_ChangeExtension(p, L".y", 64, out);
    opal_Path_GetExtension(p, 64, out);
    opal_Path_GetFileName(p, 64, out);
    opal_Path_GetFileNameWithoutExtension(p, 64, out);
    opal_Path_GetDirectoryName(p, 64, out);
    opal_Path_GetFullPath(p, 64, out);
    opal_Path_IsRooted(p);
    opal_Path_IsValid(p);
    opal_Path_RelativeTo(p, L"C:\\x", out, 64);
    opal_Path_RelativeTo(L"C:\\x", p, out, 64);
    opal_PathAddBackslash(p, 64, out);
    if (p != nullptr) wcsncpy(edit, p, 1023);
    edit[1023] = 0;
    opal_PathRemoveBackslash(p != nullptr ? edit : nullptr);
    opal_PathQuoteSpaces(p, 64, out);
    opal_PathCompactPath(nullptr, p, 100, 64, out);
    opal_File_Exists(p);
    opal_File_Delete(p);
    opal_File_Move(p, L"C:\\no-such-folder\\target", 0);
    opal_File_Move(L"C:\\no-such-file", p, 1);
    opal_Directory_Exists(p);
    opal_Directory_CreateDirectory(p);
    opal_Directory_Traverse(p, nullptr, Accept, Accept, nullptr, 1, 1);
    opal_Directory_Traverse(L"C:\\", nullptr, nullptr, nullptr, p, 0, 0);
    if (p == nullptr || HarmlessToDelete(p, scratch)) opal_Directory_Delete(p);
    opal_PdfTime2LocalTime(p, 64, out, 1);
    if (p != nullptr) WideCharToMultiByte(CP_ACP, 0, p, -1, narrow, sizeof narrow - 1, nullptr, nullptr);
    const char* n = p != nullptr ? narrow : nullptr;
    opal_DoMD5(n, reinterpret_cast<unsigned char*>(edit));
    opal_StrLenW(p);
    opal_StrLenA(n);
    // Support directories: set to the input, then read back.
    opal_Directory_SetSupportDirectory(n);
    opal_Directory_SetCMapDirectory(p);
    opal_Directory_SetColorProfileDirectory(p);
    opal_Directory_SetFontDirectory(p);
    opal_Directory_GetSupportDirectory(out, 64);
    opal_Directory_GetSupportResourcesDirectory(out, 64);
    opal_Directory_GetCMapDirectory(out, 64);
    opal_Directory_GetColorProfileDirectory(out, 64);
    opal_Directory_GetFontDirectory(out, 64);
    // Library loading: nothing of these names is a library.
    for (void* module : {opal_LoadLibraryW(p), opal_LoadLibraryA(n), opal_LoadSupportLibrary(p)})
        if (module != nullptr) ::FreeLibrary(static_cast<HMODULE>(module));
    opal_OutputDebugStringW(p);
    opal_OutputDebugStringA(n);
}

void CallExportsWithoutText() {
    wchar_t out[4];
    opal_Directory_GetCurrentDirectory(out, 4);
    opal_Directory_GetHomeDirectory(out, 4);
    opal_Path_GetExecutablePath(out, 4);
    opal_Path_DirectorySeparatorChar();
    opal_Path_DirectorySeparatorChar_ToString();
    opal_SystemTime record;
    opal_GetSystemTime(&record);
    opal_GetTracerMemBlock();
    opal_GetTickCount();
    opal_GetCurrentThreadId();
    char bytes[4];
    opal_ZeroMemory(bytes, 4);
    opal_CopyMemory(bytes, "abc", 4);
    opal_MoveMemory(bytes, bytes + 1, 2);
}

TEST(NoWindow, NoExportButTheAlertShowsAnythingOrWaits) {
    // Relative inputs land in a scratch folder of their own.
    opaltest::ScratchDir scratch(L"no-window");
    wchar_t previous[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, previous);
    ::SetCurrentDirectoryW(scratch.path().c_str());
    const Watched w = RunWatched([&] {
        for (const std::wstring& text : AwkwardPaths()) CallEveryExport(text.c_str(), scratch.path());
        CallEveryExport(nullptr, scratch.path());
        CallExportsWithoutText();
    });
    ::SetCurrentDirectoryW(previous);
    EXPECT_TRUE(w.finished) << "a call did not return";
    for (const std::wstring& window : w.windows) ADD_FAILURE() << "a window appeared: " << window;
}

// Failed assertions inside the library, as log readers see them.
class LibraryAssertion : public ::testing::Test {
protected:
    void SetUp() override {
        log_ = scratch_ / L"assertions.log";
        capture_ = std::make_unique<opaltest::LogCapture>(log_);
        ASSERT_TRUE(capture_->mapped());
    }
    std::vector<std::string> Records() const {
        std::vector<std::string> asserts;
        for (const std::string& r : opaltest::LogCapture::ErrorRecords(capture_->Content()))
            if (r.rfind("wxWidgets assert: ", 0) == 0) asserts.push_back(r);
        return asserts;
    }
    opaltest::ScratchDir scratch_{L"library-assert"};
    std::wstring log_;
    std::unique_ptr<opaltest::LogCapture> capture_;
};

TEST_F(LibraryAssertion, AnInvalidPdfDateIsOneRecordNothingShown) {
    wchar_t out[64] = L"#";
    int answer = -1;
    const Watched w = RunWatched([&] { answer = opal_PdfTime2LocalTime(L"D:20230230", 64, out, 0); });
    ASSERT_TRUE(w.finished);
    EXPECT_TRUE(w.windows.empty());
    EXPECT_EQ(1, answer);
    EXPECT_EQ(std::wstring(), out);
    const auto records = Records();
    ASSERT_EQ(1u, records.size()) << capture_->Content();
    EXPECT_NE(std::string::npos, records[0].find(" failed at ")) << records[0];
    EXPECT_NE(std::string::npos, records[0].find(" with message 'Invalid date in wxDateTime::Set()'")) << records[0];
}

// A walk of a directory that cannot be opened: wxWidgets' assertion that the
// directory must be open is the one record; the answer is 0.
TEST_F(LibraryAssertion, AWalkOfADirectoryThatCannotBeOpenedIsOneRecord) {
    const std::wstring file = scratch_ / L"a-file";
    opaltest::WriteTextFile(file);
    const std::wstring cases[] = {scratch_ / L"no-such-directory", file};
    for (const std::wstring& directory : cases) {
        ::DeleteFileW(log_.c_str());
        int answer = -1;
        const Watched w = RunWatched(
            [&] { answer = opal_Directory_Traverse(directory.c_str(), nullptr, Accept, Accept, nullptr, 1, 1); });
        ASSERT_TRUE(w.finished);
        EXPECT_TRUE(w.windows.empty());
        EXPECT_EQ(0, answer);
        const auto records = Records();
        ASSERT_EQ(1u, records.size()) << opaltest::Narrow(directory) << "\n" << capture_->Content();
        EXPECT_NE(std::string::npos, records[0].find("IsOpened()")) << records[0];
    }
}

}  // namespace
