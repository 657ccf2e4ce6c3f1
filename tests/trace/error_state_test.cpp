// Every writer and report leaves the caller's GetLastError() and errno as
// they were, so that "report, then return GetLastError()" works. The records
// are real: a log that exists already (opening it for appending answers
// ERROR_ALREADY_EXISTS), a character the locale cannot convert (EILSEQ),
// the registry, the event log and the debugger.

#include <windows.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "opal/tracer.h"
#include "support/tracer_kit.h"

namespace {

using namespace orvex::trace;

// Both planted values have to differ from what the writers' own calls leave behind.
// ERROR_ALREADY_EXISTS or a reset to 0 then shows up as a change, where an equal value would let
// it pass unnoticed.
constexpr DWORD kCallersError = ERROR_ACCESS_DENIED;
// Chosen in the same way: EDOM is neither 0 nor the EILSEQ that a failed character conversion
// sets.
constexpr int kCallersErrno = EDOM;

struct Writer {
    const char* name;
    std::function<void(Tracer&)> write;
};

class ErrorStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Log = opaltest::NewPath(L"error-state");
        // The log has to exist before the first writer runs, because opening an existing file for
        // appending succeeds and still sets the last error.
        opaltest::WriteTextFile(m_Log, "");
        m_Errors = opaltest::NewPath(L"error-state-script", L".txt");
        opaltest::WriteTextFile(m_Errors, "");
        m_Registry.SetText(L"DetailsFile", opaltest::NewPath(L"error-state-details"));
        m_Registry.SetText(L"Except_Handler", L"");
        // An id of 0 stands for no open viewer, so the SetScriptErrorFile call in Check has
        // nothing to close.
        m_Registry.SetNumber(opaltest::TracerRegistry::PidValue(), 0);
    }

    // Runs a writer with the caller's error state set and checks it after.
    void Check(const Writer& writer, std::int32_t mode) {
        // Level 5 admits errors, warnings, reports, scopes, watches and exceptions alike, so a
        // writer isn't turned down early and passed without having done its work.
        opaltest::ScratchModuleTracer module(5, mode, m_Log);
        Tracer& tracer = orvex::trace::ModuleTracer();
        tracer.SetScriptErrorFile(m_Errors.c_str());
        tracer.SetScriptFile(L"a.scr");
        tracer.SetCommandName(L"Open");
        ::SetLastError(kCallersError);
        // The error state is planted only after the tracer is set up, since the attach and the
        // setters may change either value themselves.
        errno = kCallersErrno;
        writer.write(tracer);
        // Both values go into locals before the first EXPECT, because the assertions and their
        // message streams may allocate or make calls that alter them.
        const DWORD lastError = ::GetLastError();
        const int lastErrno = errno;
        EXPECT_EQ(kCallersError, lastError) << writer.name << " changed GetLastError()";
        EXPECT_EQ(kCallersErrno, lastErrno) << writer.name << " changed errno";
    }

    std::wstring m_Log;
    std::wstring m_Errors;
    opaltest::TracerRegistry m_Registry;
};

// A text with a character the runtime's "C" locale cannot convert.
constexpr wchar_t kText[] = L"before \x0416 after";

// The table is built once, and each name is there only to tell in a failure message which writer
// broke the rule.
const std::vector<Writer>& Writers() {
    static const std::vector<Writer> writers = {
        {"WriteLog", [](Tracer& t) { t.WriteLog(kText); }},
        {"WriteLogAt", [](Tracer& t) { t.WriteLogAt(kText, kError); }},
        {"DebugOutputAt", [](Tracer& t) { t.DebugOutputAt(kText, kError); }},
        {"DebugOutput", [](Tracer&) { DebugOutput(kText); }},
        {"WriteEventLog", [](Tracer& t) { t.WriteEventLog(kText, kError); }},
        {"WriteFileBlock", [](Tracer& t) { t.WriteFileBlock(L"tag", L"C:\\no\\such\\file.txt", kError); }},
        {"WriteError", [](Tracer& t) { WriteError(&t, L"%ls", kText); }},
        {"WriteWarning", [](Tracer& t) { WriteWarning(&t, L"%ls", kText); }},
        {"WriteErrorReport", [](Tracer& t) { WriteErrorReport(&t, L"%ls", kText); }},
        {"WriteException", [](Tracer& t) { WriteException(&t, L"%ls", kText); }},
        {"WriteDetailsFile", [](Tracer&) { WriteDetailsFile(L"%ls", kText); }},
        {"SetExceptHandlerValue", [](Tracer&) { SetExceptHandlerValue(L"%ls", kText); }},
        {"HasExceptHandlerValue", [](Tracer&) { HasExceptHandlerValue(); }},
        {"AppendScriptErrorText", [](Tracer& t) { t.AppendScriptErrorText(kText); }},
        {"AppendScriptError", [](Tracer& t) { AppendScriptError(&t, L"%ls", kText); }},
        {"WriteScriptError", [](Tracer& t) { WriteScriptError(&t, L"%ls", kText); }},
        {"WriteScriptProcessor", [](Tracer& t) { WriteScriptProcessor(&t, L"%ls", kText); }},
        {"ScopeTrace", [](Tracer&) { ScopeTrace scope(L"%ls", kText); }},
        {"DurationWatch", [](Tracer&) { DurationWatch watch(kText, 0); }},
        {"a rejected format", [](Tracer& t) { WriteErrorReport(&t, L"%ls %Z", kText); }},
    };
    return writers;
}

TEST_F(ErrorStateTest, EveryWriterLeavesTheCallersErrorsToTheLogFile) {
    // SetUp runs once per test, so all these writers append to the same log and one look at it
    // afterwards is enough.
    for (const Writer& writer : Writers()) Check(writer, kOutputLogFile);
    // A writer that returned without writing would leave the error state alone and pass Check.
    // Finding the converted text shows that records did reach the file and that the failing
    // conversion was really met.
    EXPECT_NE(std::string::npos, opaltest::ReadFileBytes(m_Log).find("before ? after"))
        << "the records were written, with '?' for the character";
}

TEST_F(ErrorStateTest, TheConsoleWritersLeaveTheCallersErrors) {
    Check({"PrintConsole", [](Tracer& t) { t.PrintConsole(kText); }}, kOutputConsole);
    Check({"PrintConsoleAt", [](Tracer& t) { t.PrintConsoleAt(kText, kError); }}, kOutputConsole);
}

}  // namespace
