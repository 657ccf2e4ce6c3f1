// The opal tool's trace commands, run as a child process: the registry
// value of `trace setup`, the block of a fresh opal process created from it,
// and `trace show` and `trace set` on this process's block.

#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "opal/opal.h"
#include "opal/tracer.h"
#include "trace/trace_support.h"

namespace {

using orvex::trace::TracerSettings;
using tracetest::TracerRegistry;

std::wstring Tool() { return tracetest::BinFolder() + L"\\opal.exe"; }

int Opal(std::vector<std::wstring> args, std::string* out = nullptr) {
    args.insert(args.begin(), L"trace");
    return tracetest::Run(Tool(), args, out);
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

class TraceToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        block_ = static_cast<TracerSettings*>(opal_GetTracerMemBlock());
        ASSERT_NE(nullptr, block_);
        saved_ = *block_;
    }
    void TearDown() override {
        if (block_) *block_ = saved_;
    }
    TracerRegistry registry_;
    TracerSettings* block_ = nullptr;
    TracerSettings saved_{};
};

TEST_F(TraceToolTest, SetupWritesAndRemovesTheExecutablesLogValue) {
    const std::wstring stem = L"probe_" + std::to_wstring(::GetCurrentProcessId());
    const std::wstring log = tracetest::NewPath(L"probe");
    registry_.Delete(stem + L"_Log");  // put back (gone) at the end
    std::string out;
    EXPECT_EQ(0, Opal({L"setup", L"C:\\Apps\\" + stem + L".exe", log}, &out)) << out;
    EXPECT_EQ(log, registry_.Text(stem + L"_Log"));
    EXPECT_EQ(0, Opal({L"setup", stem, L"--off"}, &out)) << out;
    EXPECT_FALSE(registry_.Has(stem + L"_Log"));

    const std::vector<std::wstring> usage[] = {
        {L"setup"}, {L"setup", stem}, {L"setup", stem, log, L"--off"}, {L"setup", stem, log, L"extra"}};
    for (const auto& args : usage) EXPECT_EQ(2, Opal(args)) << Narrow(args.back());
    EXPECT_EQ(1, Opal({L"setup", stem, std::wstring(260, L'x')})) << "longer than the tracer reads";
    EXPECT_FALSE(registry_.Has(stem + L"_Log"));
}

TEST_F(TraceToolTest, ANewProcessTakesItsBlockFromTheRegistryAtLoad) {
    const std::wstring log = tracetest::NewPath(L"opal");
    registry_.Delete(L"opal_Log");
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
    block_->Level = 2;
    block_->OutputMode = 0;
    std::string out;
    ASSERT_EQ(0, Opal({L"show", L"--pid", pid}, &out)) << out;
    EXPECT_NE(std::string::npos, out.find("section:          OrvexTracerSharedMemory" + Narrow(pid) + "\n")) << out;
    EXPECT_NE(std::string::npos, out.find("Level:            2 (errors and warnings)")) << out;
    EXPECT_NE(std::string::npos, out.find("Flag:             1")) << out;

    ASSERT_EQ(0, Opal({L"set", L"--pid", pid, L"--level", L"5", L"--mode", L"3", L"--log", L"C:\\set.log"}, &out))
        << out;
    EXPECT_EQ(5, block_->Level);
    EXPECT_EQ(3, block_->OutputMode);
    EXPECT_STREQ(L"C:\\set.log", block_->LogFile);
    EXPECT_NE(std::string::npos, out.find("OutputMode:       3 (console)")) << out;

    EXPECT_EQ(1, Opal({L"set", L"--pid", pid, L"--log", std::wstring(261, L'l')}, &out));
    EXPECT_STREQ(L"C:\\set.log", block_->LogFile);
    EXPECT_EQ(5, block_->Level);
}

TEST_F(TraceToolTest, AProcessWithoutABlockAndUsageErrors) {
    const std::wstring none = std::to_wstring(tracetest::FreshProcessId());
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
    };
    for (const auto& args : usage) EXPECT_EQ(2, Opal(args)) << (args.empty() ? "(none)" : Narrow(args.back()));
    EXPECT_EQ(saved_.Level, block_->Level);
}

}  // namespace
