// The tracer inside an executable. The tracer is a static library: this
// program carries its own module tracer, which holds nothing until the
// program attaches it to the process's settings block. Without the Attach
// below, the scope traces, duration watches and reports write nothing.
//
// Switch tracing on for this program, then run it:
//     opal trace setup example_tracing C:\logs\example.log
//     example_tracing.exe
// (`opal trace setup example_tracing --off` switches it off again.)
#include <windows.h>

#include <opal/tracer.h>

#include "check.h"

namespace trace = orvex::trace;

int main() {
    // At the start: the block is created from the registry's settings
    // (HKCU\Software\OrvexSoft\example_tracing_Log) when it is new.
    trace::ModuleTracer().Attach(::GetCurrentProcessId());
    Check(trace::ModuleTracer().GetBlock() != nullptr, "the settings block is mapped");

    std::int32_t level = 0;
    trace::ModuleTracer().GetLevel(level);
    const wchar_t* log = L"";
    trace::ModuleTracer().GetLogFile(log);
    printf("level %d, log %ls\n", static_cast<int>(level), log);
    {
        // "< render page 3 >" now, "</render page 3  duration=N ms>" at the end of the scope.
        trace::ScopeTrace scope(L"render page %d", 3);
        // "[ *** layout  duration=N ms *** ]", only when it took 20 ms or more.
        trace::DurationWatch watch(L"layout", 20);
        // The watch measures with the tick count, which can lag a plain
        // sleep: wait until the ticks themselves show 40 ms.
        const DWORD start = ::GetTickCount();
        while (::GetTickCount() - start < 40) ::Sleep(5);
    }
    // An error report: the time stamp, a tab and the message.
    trace::WriteErrorReport(&trace::ModuleTracer(), L"example report: %ls", L"written");

    trace::ModuleTracer().Detach();
    return Finish("tracing");
}
