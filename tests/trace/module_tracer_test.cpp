// The module tracer's place in OPal's start-up and shutdown. This program
// carries the library's objects itself, so no loader starts them: the test
// runs start-up and shutdown and watches opal_GetTracerMemBlock.

#include <windows.h>

#include <gtest/gtest.h>

#include "frame/module.h"
#include "opal/opal.h"
#include "opal/temp_file_manager.h"
#include "opal/tracer.h"
#include "support/failing_allocations.h"

namespace {

using orvex::trace::Tracer;
using orvex::trace::TracerSettings;

std::wstring LogPath() {
    wchar_t temp[MAX_PATH];
    const DWORD n = ::GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp, n) + L"opal_module_tracer_" + std::to_wstring(::GetCurrentProcessId()) + L".log";
}

TEST(ModuleTracer, AttachedByStartUpAndDetachedFirstByShutDown) {
    EXPECT_EQ(nullptr, opal_GetTracerMemBlock()) << "no block before start-up";
    EXPECT_EQ(nullptr, orvex::trace::ModuleTracer().GetBlock());
    orvex::trace::WriteErrorReport(&orvex::trace::ModuleTracer(), L"before start-up %d", 1);

    opal::frame::StartUp();
    auto* block = static_cast<TracerSettings*>(opal_GetTracerMemBlock());
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(block, orvex::trace::ModuleTracer().GetBlock());

    // The block is this process's section: a view of its own sees the same.
    const std::wstring log = LogPath();
    ::DeleteFileW(log.c_str());
    Tracer view;
    ASSERT_NE(nullptr, view.GetBlock());
    view.SetLevel(3);
    view.SetOutputMode(orvex::trace::kOutputLogFile);
    view.SetLogFile(log.c_str());
    EXPECT_EQ(3, block->Level);
    orvex::trace::WriteErrorReport(&orvex::trace::ModuleTracer(), L"while loaded %d", 2);
    const bool written = ::GetFileAttributesW(log.c_str()) != INVALID_FILE_ATTRIBUTES;
    EXPECT_TRUE(written);
    ::DeleteFileW(log.c_str());

    opal::frame::ShutDown();
    EXPECT_EQ(nullptr, opal_GetTracerMemBlock()) << "no block after shutdown";
    std::int32_t level = 0;
    EXPECT_FALSE(orvex::trace::ModuleTracer().GetLevel(level));
    EXPECT_FALSE(orvex::trace::ModuleTracer().IsEnabled());
    orvex::trace::WriteErrorReport(&orvex::trace::ModuleTracer(), L"after shutdown %d", 3);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(log.c_str())) << "a report after shutdown was written";
    EXPECT_EQ(3, view.GetBlock()->Level) << "other holders keep the block";
}

}  // namespace

namespace {

// The protected prefix, as a derived class reads it.
struct PrefixOf : orvex::pal::OrvexTempFileManager {
    static const std::wstring& Get() { return m_Prefix; }
};

// Start-up and shutdown with the Nth allocation failing, for every N until
// they run without a failure: nothing escapes, a failed step leaves only its
// own item absent, and the process goes on.
TEST(ModuleSteps, AFailingStepLeavesTheLaterOnesStanding) {
    opaltest::FailingAllocations failing({::GetModuleHandleW(nullptr)});
    for (unsigned n = 1;; ++n) {
        failing.Arm(n);
        EXPECT_NO_THROW(opal::frame::StartUp()) << "allocation " << n;
        const unsigned made = failing.Disarm();
        if (n == 1) {
            // The first allocation is the prefix's: that step fails alone.
            EXPECT_TRUE(PrefixOf::Get().empty());
            EXPECT_NE(nullptr, opal_GetTracerMemBlock()) << "the tracer still attaches";
        }
        failing.Arm(n);
        EXPECT_NO_THROW(opal::frame::ShutDown()) << "allocation " << n;
        failing.Disarm();
        EXPECT_EQ(nullptr, opal_GetTracerMemBlock());
        if (made < n) break;  // this round ran without a failure
    }
}

}  // namespace
