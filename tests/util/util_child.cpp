// Child process of the utility tests: runs one library call in a process of
// its own (with the time zone its parent gave it in TZ) and prints what it
// got, one "KEY<TAB>VALUE" line each.

#include <windows.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>
#include <string>

#include "opal/opal.h"
#include "support/import_patch.h"
#include "support/test_kit.h"

namespace {

using opaltest::PutLine;

SYSTEMTIME g_fixedUtc;

void WINAPI FixedSystemTime(SYSTEMTIME* now) { *now = g_fixedUtc; }

void WINAPI FixedFileTime(FILETIME* now) { ::SystemTimeToFileTime(&g_fixedUtc, now); }

// The same moment in seconds since 1970, for the C runtime's clock.
__time64_t FixedTime(__time64_t* out) {
    FILETIME ft;
    ::SystemTimeToFileTime(&g_fixedUtc, &ft);
    const unsigned long long ticks = static_cast<unsigned long long>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
    const __time64_t t = static_cast<__time64_t>(ticks / 10000000ull - 11644473600ull);
    if (out != nullptr) *out = t;
    return t;
}

// Every clock the library's module reads, whichever it imports.
struct FixedClocks {
    FixedClocks() {
        const HMODULE opal = ::GetModuleHandleW(L"OPal.dll");
        const struct {
            const char* dll;
            const char* name;
            void* replacement;
        } clocks[] = {
            {"KERNEL32.dll", "GetSystemTime", reinterpret_cast<void*>(&FixedSystemTime)},
            {"KERNEL32.dll", "GetSystemTimeAsFileTime", reinterpret_cast<void*>(&FixedFileTime)},
            {"msvcrt.dll", "time", reinterpret_cast<void*>(&FixedTime)},
            {"msvcrt.dll", "_time64", reinterpret_cast<void*>(&FixedTime)},
        };
        for (const auto& c : clocks) {
            try {
                patches.push_back(std::make_unique<opaltest::ImportPatch>(opal, c.dll, c.name, c.replacement));
            } catch (const std::exception&) {
                // not imported
            }
        }
    }
    std::vector<std::unique_ptr<opaltest::ImportPatch>> patches;
};

void PrintRecord(const opal_SystemTime& r) {
    PutLine(L"record\t" + std::to_wstring(r.year) + L"-" + std::to_wstring(r.month) + L"-" + std::to_wstring(r.day) +
            L" " + std::to_wstring(r.hour) + L":" + std::to_wstring(r.minute) + L":" + std::to_wstring(r.second) +
            L"." + std::to_wstring(r.milliseconds) + L" dow " + std::to_wstring(r.dayOfWeek));
}

int PdfDate(const wchar_t* date, const wchar_t* flag) {
    wchar_t text[256];
    const int answer = opal_PdfTime2LocalTime(date, 256, text, flag[0] == L'1' ? 1 : 0);
    PutLine(L"answer\t" + std::to_wstring(answer));
    PutLine(L"text\t" + std::wstring(text));
    return 0;
}

// The record for a system clock fixed at the given UTC moment.
int NowAt(wchar_t** fields) {
    g_fixedUtc = SYSTEMTIME{};
    WORD* parts[] = {&g_fixedUtc.wYear, &g_fixedUtc.wMonth, &g_fixedUtc.wDay, &g_fixedUtc.wHour,
                     &g_fixedUtc.wMinute, &g_fixedUtc.wSecond, &g_fixedUtc.wMilliseconds};
    for (int i = 0; i < 7; ++i) *parts[i] = static_cast<WORD>(_wtoi(fields[i]));
    // The day of the week as the system derives it.
    FILETIME ft;
    ::SystemTimeToFileTime(&g_fixedUtc, &ft);
    ::FileTimeToSystemTime(&ft, &g_fixedUtc);
    g_fixedUtc.wMilliseconds = static_cast<WORD>(_wtoi(fields[6]));
    const FixedClocks clocks;
    opal_SystemTime record{};
    opal_GetSystemTime(&record);
    PrintRecord(record);
    return 0;
}

// The record now, between two readings of the system's UTC clock.
int Now() {
    SYSTEMTIME before, after;
    ::GetSystemTime(&before);
    opal_SystemTime record{};
    opal_GetSystemTime(&record);
    ::GetSystemTime(&after);
    PrintRecord(record);
    auto seconds = [](const SYSTEMTIME& t) {
        FILETIME ft;
        ::SystemTimeToFileTime(&t, &ft);
        return static_cast<long long>((static_cast<unsigned long long>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime) /
                                      10000000ull);
    };
    SYSTEMTIME got{record.year, record.month, record.dayOfWeek, record.day,
                   record.hour, record.minute, record.second, 0};
    PutLine(L"within\t" + std::to_wstring(seconds(before) <= seconds(got) && seconds(got) <= seconds(after)));
    TIME_ZONE_INFORMATION zone;
    const DWORD mode = ::GetTimeZoneInformation(&zone);
    PutLine(L"bias\t" + std::to_wstring(zone.Bias) + L" mode " + std::to_wstring(mode));
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"pdfdate" && argc == 4) return PdfDate(argv[2], argv[3]);
    if (command == L"now-at" && argc == 9) return NowAt(argv + 2);
    if (command == L"now") return Now();
    std::fputs("usage: util_child pdfdate DATE 0|1 | now | now-at Y M D h m s ms\n", stderr);
    return 2;
}
