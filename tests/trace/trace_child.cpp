// The tracer tests' child process: writes through a tracer of its own the
// way a test running it needs, one mode per run.
//   console                 the console writer under Level 3, then its level table
//   console-unconvertible   console lines holding a character the locale cannot convert
//   debug                   the debugger writers under Level 3, then their level table
//   eventlog                the event-log writer under Level 5, levels 1 to 5
//   append LOG INDEX COUNT  COUNT records into LOG
//   window                  a top-level window until ended
//   wait                    no window, until ended

#include <windows.h>

#include <cwchar>
#include <string>

#include "opal/tracer.h"
#include "support/append_record.h"

namespace {

using orvex::trace::Tracer;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, w, l);
}

int Window() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"OpalTraceChild";
    ::RegisterClassW(&windowClass);
    HWND window = ::CreateWindowW(L"OpalTraceChild", L"trace child", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) return 3;
    ::ShowWindow(window, SW_SHOW);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}

// One line "L<level> m<message>" for each pair of the level table, written
// by `write` when the level test lets it through.
void LevelTable(Tracer& tracer, void (Tracer::*write)(const wchar_t*, std::int32_t) const) {
    for (std::int32_t level = -1; level <= 5; ++level) {
        tracer.SetLevel(level);
        for (std::int32_t message = 0; message <= 5; ++message) {
            const std::wstring line = L"L" + std::to_wstring(level) + L" m" + std::to_wstring(message);
            (tracer.*write)(line.c_str(), message);
        }
    }
    tracer.SetLevel(3);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const std::wstring mode = argv[1];
    Tracer tracer;  // this process's own block, from the defaults
    if (tracer.GetBlock() == nullptr) return 4;

    if (mode == L"console") {
        tracer.SetLevel(3);
        tracer.SetOutputMode(orvex::trace::kOutputConsole);
        tracer.PrintConsole(L"console one");
        tracer.PrintConsoleAt(L"console two", 2);
        tracer.PrintConsoleAt(L"not at level 4", 4);
        tracer.SetOutputMode(orvex::trace::kOutputLogFile);
        tracer.PrintConsole(L"not in mode 2");
        tracer.SetOutputMode(orvex::trace::kOutputConsole);
        LevelTable(tracer, &Tracer::PrintConsoleAt);
        return 0;
    }
    if (mode == L"console-unconvertible") {
        // Under the runtime's "C" locale the Cyrillic letter has no 8-bit form.
        tracer.SetLevel(3);
        tracer.SetOutputMode(orvex::trace::kOutputConsole);
        tracer.PrintConsole(L"before \x0416 after");
        tracer.PrintConsoleAt(L"second \x0416\x0416 line", 1);
        return 0;
    }
    if (mode == L"debug") {
        tracer.SetLevel(3);
        orvex::trace::DebugOutput(L"free text");
        tracer.DebugOutputAt(L"level one", 1);
        tracer.DebugOutputAt(L"level four", 4);
        tracer.SetOutputMode(orvex::trace::kOutputConsole);
        tracer.DebugOutputAt(L"level three in any mode", 3);
        LevelTable(tracer, &Tracer::DebugOutputAt);
        tracer.Detach();
        tracer.DebugOutputAt(L"no block", 1);
        orvex::trace::DebugOutput(L"free text without a block");
        return 0;
    }
    if (mode == L"eventlog") {
        tracer.SetLevel(5);
        tracer.WriteEventLog(L"event error", 1);
        tracer.WriteEventLog(L"event warning", 2);
        tracer.WriteEventLog(L"event trace", 3);
        tracer.WriteEventLog(L"event information", 4);
        tracer.WriteEventLog(L"event level five", 5);
        return 0;
    }
    if (mode == L"append" && argc == 5) {
        tracer.SetLevel(3);
        tracer.SetOutputMode(orvex::trace::kOutputLogFile);
        if (!tracer.SetLogFile(argv[2])) return 5;
        const int process = _wtoi(argv[3]);
        const int count = _wtoi(argv[4]);
        for (int i = 0; i < count; ++i) tracer.WriteLog(opaltest::AppendTestRecord(process, i).c_str());
        return 0;
    }
    if (mode == L"window") return Window();
    if (mode == L"wait") {
        ::Sleep(INFINITE);
        return 0;
    }
    return 2;
}
