// The opal tool's trace commands, run as a child process: the registry
// value of `trace setup`, the block of a fresh opal process created from it,
// `trace show` and `trace set` on this process's block, and `trace test`.

#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "opal/opal.h"
#include "opal/tracer.h"
#include "support/test_kit.h"
#include "support/tracer_kit.h"

namespace {

using orvex::trace::TracerSettings;
using opaltest::TracerRegistry;

// Runs opal.exe from the test program's own folder and judges it by exit code, by printed text and
// by what it leaves in the registry or in shared memory. Exit code 0 stands for success, 1 for a
// request that was understood but failed, and 2 for wrong usage. The fixture keeps a copy of this
// process's tracer block, so that children can change the live block by process id and the tests
// can read the result directly through a pointer.
std::wstring Tool() { return opaltest::ExeFolder() + L"\\opal.exe"; }

// Puts "trace" in front of the arguments, so {L"setup", stem} runs as "opal trace setup stem", and
// returns what Run answers, which the tests compare with the exit codes. Callers that only need
// the code leave out the output.
int Opal(std::vector<std::wstring> args, std::string* out = nullptr) {
    args.insert(args.begin(), L"trace");
    return opaltest::Run(Tool(), args, out);
}

using opaltest::Narrow;

class TraceToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Block = static_cast<TracerSettings*>(opal_GetTracerMemBlock());
        ASSERT_NE(nullptr, m_Block);
        m_Saved = *m_Block;
    }
    void TearDown() override {
        if (m_Block) *m_Block = m_Saved;
    }
    TracerRegistry m_Registry;
    TracerSettings* m_Block = nullptr;
    TracerSettings m_Saved{};
};

TEST_F(TraceToolTest, SetupWritesAndRemovesTheExecutablesLogValue) {
    const std::wstring stem = L"probe_" + std::to_wstring(::GetCurrentProcessId());
    const std::wstring log = opaltest::NewPath(L"probe");
    m_Registry.Delete(stem + L"_Log");  // put back (gone) at the end
    std::string out;
    EXPECT_EQ(0, Opal({L"setup", L"C:\\Apps\\" + stem + L".exe", log}, &out)) << out;
    EXPECT_EQ(log, m_Registry.Text(stem + L"_Log"));
    EXPECT_EQ(0, Opal({L"setup", stem, L"--off"}, &out)) << out;
    EXPECT_FALSE(m_Registry.Has(stem + L"_Log"));

    EXPECT_TRUE(out.empty()) << out;  // nothing to print on success
    const std::vector<std::wstring> usage[] = {{L"setup"},
                                               {L"setup", stem},
                                               {L"setup", stem, log, L"--off"},
                                               {L"setup", stem, log, L"extra"},
                                               {L"setup", L"--bogus", stem, log}};
    for (const auto& args : usage) EXPECT_EQ(2, Opal(args)) << Narrow(args.back());
    EXPECT_EQ(1, Opal({L"setup", stem, std::wstring(260, L'x')})) << "longer than the tracer reads";
    EXPECT_FALSE(m_Registry.Has(stem + L"_Log"));
}

TEST_F(TraceToolTest, ANewProcessTakesItsBlockFromTheRegistryAtLoad) {
    const std::wstring log = opaltest::NewPath(L"opal");
    m_Registry.Delete(L"opal_Log");
    std::string out;
    ASSERT_EQ(0, Opal({L"setup", L"opal", log}));
    ASSERT_EQ(0, Opal({L"show"}, &out)) << out;
    EXPECT_NE(std::string::npos, out.find("Level:            3 ")) << out;
    EXPECT_NE(std::string::npos, out.find("OutputMode:       2 ")) << out;
    EXPECT_NE(std::string::npos, out.find("LogFile:          " + Narrow(log) + "\n")) << out;
    ASSERT_EQ(0, Opal({L"setup", L"opal", L"--off"}));
    ASSERT_EQ(0, Opal({L"show"}, &out));
    EXPECT_NE(std::string::npos, out.find("Level:            0 (off)")) << out;
}

TEST_F(TraceToolTest, ShowAndSetWorkOnARunningProcessInPlace) {
    const std::wstring pid = std::to_wstring(::GetCurrentProcessId());
    m_Block->Level = 2;
    m_Block->OutputMode = 0;
    std::string out;
    ASSERT_EQ(0, Opal({L"show", L"--pid", pid}, &out)) << out;
    EXPECT_NE(std::string::npos, out.find("section:          OrvexTracerSharedMemory" + Narrow(pid) + "\n")) << out;
    EXPECT_NE(std::string::npos, out.find("Level:            2 (errors and warnings)")) << out;
    EXPECT_NE(std::string::npos, out.find("Flag:             1")) << out;

    ASSERT_EQ(0, Opal({L"set", L"--pid", pid, L"--level", L"5", L"--mode", L"3", L"--log", L"C:\\set.log"}, &out))
        << out;
    EXPECT_TRUE(out.empty()) << out;
    EXPECT_EQ(5, m_Block->Level);
    EXPECT_EQ(3, m_Block->OutputMode);
    EXPECT_STREQ(L"C:\\set.log", m_Block->LogFile);
    ASSERT_EQ(0, Opal({L"show", L"--pid", pid}, &out)) << out;
    EXPECT_NE(std::string::npos, out.find("OutputMode:       3 (console)")) << out;

    EXPECT_EQ(1, Opal({L"set", L"--pid", pid, L"--log", std::wstring(261, L'l')}, &out));
    EXPECT_STREQ(L"C:\\set.log", m_Block->LogFile);
    EXPECT_EQ(5, m_Block->Level);
}

TEST_F(TraceToolTest, AProcessWithoutABlockAndUsageErrors) {
    const std::wstring none = std::to_wstring(opaltest::FreshProcessId());
    std::string out;
    EXPECT_EQ(1, Opal({L"show", L"--pid", none}, &out));
    EXPECT_EQ(1, Opal({L"set", L"--pid", none, L"--level", L"3"}));
    orvex::trace::Tracer probe{orvex::trace::Tracer::Unattached{}};
    EXPECT_FALSE(probe.AttachExisting(static_cast<std::uint32_t>(std::stoul(none)))) << "no block was created";

    const std::wstring pid = std::to_wstring(::GetCurrentProcessId());
    const std::vector<std::wstring> usage[] = {
        {},
        {L"bogus"},
        {L"show", L"--pid"},
        {L"show", L"--pid", L"abc"},
        {L"show", L"extra"},
        {L"set", L"--level", L"3"},
        {L"set", L"--pid", pid},
        {L"set", L"--pid", pid, L"--level", L"high"},
        {L"set", L"--pid", pid, L"--mode"},
        {L"set", L"--pid", pid, L"--level", L"99"},
        {L"set", L"--pid", pid, L"--level", L"-1"},
        {L"set", L"--pid", pid, L"--mode", L"42"},
        {L"set", L"--pid", pid, L"--mode", L"1"},
        {L"set", L"--pid", pid, L"--bogus", L"3"},
    };
    for (const auto& args : usage) EXPECT_EQ(2, Opal(args)) << (args.empty() ? "(none)" : Narrow(args.back()));
    EXPECT_EQ(m_Saved.Level, m_Block->Level);
}

TEST_F(TraceToolTest, LevelsAndModesAreTakenByNameOrNumber) {
    const std::wstring pid = std::to_wstring(::GetCurrentProcessId());
    const struct {
        const wchar_t* option;
        const wchar_t* value;
        std::int32_t expected;
    } cases[] = {
        {L"--level", L"off", 0},         {L"--level", L"error", 1},  {L"--level", L"Warning", 2},
        {L"--level", L"trace", 3},       {L"--level", L"information", 4}, {L"--level", L"all", 5},
        {L"--level", L"0", 0},           {L"--level", L"5", 5},      {L"--mode", L"none", 0},
        {L"--mode", L"log", 2},          {L"--mode", L"CONSOLE", 3}, {L"--mode", L"0", 0},
        {L"--mode", L"2", 2},            {L"--mode", L"3", 3},
    };
    for (const auto& c : cases) {
        m_Block->Level = 77;
        m_Block->OutputMode = 77;
        std::string out;
        ASSERT_EQ(0, Opal({L"set", L"--pid", pid, c.option, c.value}, &out)) << Narrow(c.value) << out;
        const bool level = std::wstring(c.option) == L"--level";
        EXPECT_EQ(c.expected, level ? m_Block->Level : m_Block->OutputMode) << Narrow(c.value);
        EXPECT_EQ(77, level ? m_Block->OutputMode : m_Block->Level) << "the other field stays";
    }
}

// trace test writes a report through the settings EXE gets from the
// registry and prints it as read back from the log.
TEST_F(TraceToolTest, TestWritesAReportThroughTheExecutablesSettingsAndReadsItBack) {
    const std::wstring stem = L"probe_test_" + std::to_wstring(::GetCurrentProcessId());
    const std::wstring log = opaltest::NewPath(L"trace-test");
    m_Registry.Delete(stem + L"_Log");
    std::string out;
    // No value: tracing is off for that executable, which is a failure.
    EXPECT_EQ(1, Opal({L"test", stem}, &out)) << out;
    EXPECT_NE(std::string::npos, out.find(Narrow(stem) + "_Log is not set")) << out;

    ASSERT_EQ(0, Opal({L"setup", stem, log}));
    ASSERT_EQ(0, Opal({L"test", L"C:\\Apps\\" + stem + L".exe"}, &out)) << out;
    const std::string line = out.substr(0, out.find_first_of("\r\n"));
    EXPECT_NE(std::string::npos, line.find("]: \topal trace test ")) << out;
    EXPECT_NE(std::string::npos, line.find("a report through the settings of " + Narrow(stem))) << out;
    // The line printed is the one in the log.
    EXPECT_NE(std::string::npos, opaltest::ReadFileBytes(log).find(line)) << opaltest::ReadFileBytes(log);

    // A log in a folder that does not exist: the report cannot reach it.
    ASSERT_EQ(0, Opal({L"setup", stem, log + L".missing\\x.log"}));
    EXPECT_EQ(1, Opal({L"test", stem}, &out)) << out;
    EXPECT_NE(std::string::npos, out.find("did not reach")) << out;
    EXPECT_EQ(0, Opal({L"setup", stem, L"--off"}));
}

}  // namespace
