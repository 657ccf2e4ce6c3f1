// Carries the tracer without OPal.dll: a program linked with the tracer's
// library alone attaches to its process's settings block, asks for level-3
// records into a log of its own, writes an error report and reads it back.
// Exits 0 when the report reached the log.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <opal/tracer.h>

int main() {
    wchar_t folder[MAX_PATH];
    const DWORD length = ::GetTempPathW(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH) return 1;
    const std::wstring log = std::wstring(folder) + L"opal-tracer-alone-" + std::to_wstring(::GetCurrentProcessId()) + L".log";
    ::DeleteFileW(log.c_str());

    orvex::trace::Tracer& tracer = orvex::trace::ModuleTracer();
    tracer.Attach(::GetCurrentProcessId());
    if (!tracer.SetLogFile(log.c_str()) || !tracer.SetLevel(orvex::trace::kTrace) ||
        !tracer.SetOutputMode(orvex::trace::kOutputLogFile)) {
        std::printf("FAILED: no settings block\n");
        return 1;
    }
    orvex::trace::WriteErrorReport(&tracer, L"tracer alone: %ls %d", L"report", 42);

    std::ifstream in(log.c_str(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    ::DeleteFileW(log.c_str());
    tracer.Detach();
    if (text.find("tracer alone: report 42") == std::string::npos) {
        std::printf("FAILED: the report is not in the log\n");
        return 1;
    }
    std::printf("tracer alone: report written\n");
    return 0;
}
