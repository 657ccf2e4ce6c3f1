// Eight processes appending to one log at once: every record arrives, whole.

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_kit.h"
#include "support/append_record.h"
#include "support/tracer_kit.h"

namespace {

// One wait below covers all the processes, and WaitForMultipleObjects takes at most 64 handles, so
// this number must stay within that.
constexpr int kProcesses = 8;
constexpr int kRecords = 2000;

using opaltest::Narrow;

TEST(ConcurrentAppend, EightProcessesLoseAndTearNoRecord) {
    const std::wstring log = opaltest::NewPath(L"shared");
    std::vector<std::unique_ptr<opaltest::ChildProcess>> children;
    std::vector<HANDLE> handles;
    for (int p = 0; p < kProcesses; ++p) {
        children.push_back(std::make_unique<opaltest::ChildProcess>(
            opaltest::TraceChildProgram(),
            std::vector<std::wstring>{L"append", log, std::to_wstring(p), std::to_wstring(kRecords)}));
        ASSERT_TRUE(children.back()->started());
        handles.push_back(children.back()->handle());
    }
    // With TRUE the wait returns WAIT_OBJECT_0 only once all the children have ended; after 300000
    // ms it gives WAIT_TIMEOUT and the test stops before reading a log still being written.
    ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0),
              ::WaitForMultipleObjects(kProcesses, handles.data(), TRUE, 300000));
    for (HANDLE h : handles) {
        // Starts as a failure, so a query that fails cannot pass for exit code 0.
        DWORD code = 1;
        ::GetExitCodeProcess(h, &code);
        EXPECT_EQ(0u, code);
    }

    const std::string bytes = opaltest::ReadFileBytes(log);
    ASSERT_GE(bytes.size(), 2u);
    // The line break comes before each record, not after it.
    EXPECT_EQ("\r\n", bytes.substr(0, 2));
    EXPECT_NE("\r\n", bytes.substr(bytes.size() - 2)) << "no line break after the last record";

    std::set<std::string> expected;
    for (int p = 0; p < kProcesses; ++p)
        for (int n = 0; n < kRecords; ++n) expected.insert(Narrow(opaltest::AppendTestRecord(p, n)));

    int records = 0, unknown = 0, repeated = 0;
    std::set<std::string> seen;
    // For "\r\nA\r\nB", 6 bytes, at goes 2, 5, 8: the last record ends at the end of the file, and
    // the step of 2 past it ends the loop.
    for (std::size_t at = 2; at <= bytes.size();) {
        std::size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) end = bytes.size();
        const std::string record = bytes.substr(at, end - at);
        ++records;
        if (expected.count(record) == 0) {
            if (++unknown <= 3) ADD_FAILURE() << "torn or mixed record: " << record.substr(0, 80);
        } else if (!seen.insert(record).second) {
            ++repeated;
        }
        at = end + 2;
    }
    EXPECT_EQ(kProcesses * kRecords, records);
    EXPECT_EQ(0, unknown);
    EXPECT_EQ(0, repeated);
    // Only expected records enter seen, so equal sizes mean that none is missing.
    EXPECT_EQ(expected.size(), seen.size()) << "records lost";
}

}  // namespace
