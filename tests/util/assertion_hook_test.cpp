// The assertion hook: failed wxWidgets assertions become error reports of
// the module tracer. This program carries the library's objects itself, so
// the test runs start-up and shutdown, and its own wxWidgets assertions go
// through the same handler as the library's.

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/debug.h>
#include <wx/log.h>
#include <wx/string.h>

#include "base/process.h"
#include "frame/module.h"
#include "opal/opal.h"
#include "opal/tracer.h"
#include "support/import_patch.h"
#include "support/log_capture.h"
#include "support/test_kit.h"
#include "util/assertion_hook.h"

namespace {

using opaltest::LogCapture;

std::vector<std::string> AssertRecords(const std::string& log) {
    std::vector<std::string> records;
    for (const std::string& r : LogCapture::ErrorRecords(log))
        if (r.rfind("wxWidgets assert: ", 0) == 0) records.push_back(r);
    return records;
}

int g_growLine = 0;
void Grow(int n) {
    g_growLine = __LINE__ + 1;
    wxASSERT_MSG(n < 5, "too big: 100% of %s");
}

// Start-up and shutdown around every case, as the loader would run them.
class AssertionHook : public ::testing::Test {
protected:
    void SetUp() override { opal::frame::StartUp(); }
    void TearDown() override { opal::frame::ShutDown(); }
    opaltest::ScratchDir scratch_{L"assert-hook"};
};

TEST_F(AssertionHook, InstalledAtLoadWithLoggingOff) {
    EXPECT_EQ(&opal::util::AssertionHook, wxTheAssertHandler);
    EXPECT_FALSE(wxLog::IsEnabled());
}

TEST_F(AssertionHook, TheTextOfTheReport) {
    LogCapture capture(scratch_ / L"hook.log");
    ASSERT_TRUE(capture.mapped());
    opal::util::AssertionHook(L"src\\a.cpp", 12, L"Grow", L"n < 5", L"too big");
    opal::util::AssertionHook(L"f.cpp", 1, L"F", L"c", L"");
    Grow(7);
    const auto records = AssertRecords(capture.Content());
    ASSERT_EQ(3u, records.size()) << capture.Content();
    EXPECT_EQ("wxWidgets assert: n < 5 failed at src\\a.cpp:12 in Grow with message 'too big'", records[0]);
    EXPECT_EQ("wxWidgets assert: c failed at f.cpp:1 in F with message ''", records[1]);
    // A real assertion, with percent signs kept as they are.
    EXPECT_EQ("wxWidgets assert: n < 5 failed at " + std::string(__FILE__) + ":" + std::to_string(g_growLine) +
                  " in Grow with message 'too big: 100% of %s'",
              records[2]);
}

TEST_F(AssertionHook, NothingWrittenWithTracingOff) {
    const std::wstring log = scratch_ / L"off.log";
    {
        LogCapture capture(log);
        auto* block = static_cast<orvex::trace::TracerSettings*>(opal_GetTracerMemBlock());
        ASSERT_NE(nullptr, block);
        for (int level : {0, 1, 2, 4}) {
            block->Level = level;
            Grow(9);
        }
    }
    EXPECT_FALSE(opaltest::Exists(log));
}

// Nothing is shown, nothing stops, and the caller's error state is kept.
TEST_F(AssertionHook, NothingShownNothingStopsErrorStateKept) {
    LogCapture capture(scratch_ / L"quiet.log");
    ::SetLastError(4321);
    errno = 33;
    Grow(8);
    EXPECT_EQ(4321u, ::GetLastError());
    EXPECT_EQ(33, errno);
    EXPECT_EQ(nullptr, opal::process::FindVisibleWindow(::GetCurrentProcessId()));
    EXPECT_EQ(1u, AssertRecords(capture.Content()).size());
}

TEST_F(AssertionHook, ThreadsAssertingAtOnceGiveWholeRecords) {
    LogCapture capture(scratch_ / L"threads.log");
    constexpr int kThreads = 8, kEach = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) wxFAIL_MSG(wxString::Format("thread %d case %d", t, i));
        });
    for (auto& thread : threads) thread.join();

    std::set<std::string> messages;
    for (const std::string& r : AssertRecords(capture.Content())) {
        const size_t at = r.find(" with message '");
        ASSERT_NE(std::string::npos, at) << r;
        ASSERT_EQ('\'', r.back()) << r;
        EXPECT_NE(std::string::npos, r.find(" failed at ")) << r;
        messages.insert(r.substr(at + 15, r.size() - at - 16));
    }
    EXPECT_EQ(static_cast<size_t>(kThreads * kEach), messages.size());
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kEach; ++i)
            EXPECT_EQ(1u, messages.count("thread " + std::to_string(t) + " case " + std::to_string(i)));
}

// Assertions raised while the library loads or unloads, during the sweeps
// of the temporary folders, write nothing even though this process's block
// asks for reports: the module tracer is attached last and detached first.
int g_sweepAsserts = 0;
bool g_armed = false;
// The patch, which the test's own file calls go through as long as it lives.
opaltest::ImportPatch* g_listing = nullptr;

// Each sweep opens its root ("...\\OrvexSoft") to list it first.
HANDLE WINAPI AssertingOpen(LPCWSTR path, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                            DWORD disposition, DWORD flags, HANDLE model) {
    const size_t n = path != nullptr ? std::wcslen(path) : 0;
    if (g_armed && n >= 10 && _wcsicmp(path + n - 10, L"\\OrvexSoft") == 0) {
        ++g_sweepAsserts;
        wxFAIL_MSG("during a sweep");
    }
    using Open = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
    return g_listing->Original<Open>()(path, access, sharing, security, disposition, flags, model);
}

TEST(AssertionHookAtLoad, NothingWrittenDuringTheLoadAndUnloadSweeps) {
    opaltest::ScratchDir scratch(L"assert-sweeps");
    const std::wstring log = scratch / L"sweeps.log";
    // This process's block exists before the load and asks for reports.
    orvex::trace::Tracer own(::GetCurrentProcessId());
    ASSERT_NE(nullptr, own.GetBlock());
    const orvex::trace::TracerSettings saved = own.GetSettings();
    own.SetLevel(3);
    own.SetOutputMode(orvex::trace::kOutputLogFile);
    own.SetLogFile(log.c_str());

    opaltest::ImportPatch listing{::GetModuleHandleW(nullptr), "KERNEL32.dll", "CreateFileW",
                                  reinterpret_cast<void*>(&AssertingOpen)};
    g_listing = &listing;
    // A root of this test's own, holding this process's folder by the
    // unload, as a manager would have made it: the unload sweep lists it.
    ASSERT_TRUE(opaltest::UsePrivateTempFolder(L"assert-sweeps-" + std::to_wstring(::GetCurrentProcessId())));
    const std::wstring root = opaltest::SystemTempFolder() + L"\\OrvexSoft";
    g_armed = true;
    g_sweepAsserts = 0;
    opal::frame::StartUp();
    const int atLoad = g_sweepAsserts;
    g_armed = false;
    wxFAIL_MSG("while loaded");
    opaltest::MakeDirs(root + L"\\" + opaltest::ProcessFolderName(::GetCurrentProcessId()));
    g_armed = true;
    opal::frame::ShutDown();
    const int atUnload = g_sweepAsserts - atLoad;
    g_armed = false;

    EXPECT_GT(atLoad, 0) << "no assertion during the load";
    EXPECT_GT(atUnload, 0) << "no assertion during the unload";
    const auto records = AssertRecords(opaltest::ReadFileBytes(log));
    ASSERT_EQ(1u, records.size()) << opaltest::ReadFileBytes(log);
    EXPECT_NE(std::string::npos, records[0].find("with message 'while loaded'"));
    EXPECT_FALSE(opaltest::Exists(root + L"\\" + opaltest::ProcessFolderName(::GetCurrentProcessId())));
    own.SetSettings(saved);
    opaltest::RemoveTree(opaltest::SystemTempFolder());
}

}  // namespace
