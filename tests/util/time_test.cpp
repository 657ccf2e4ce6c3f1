// The current UTC time and PDF date strings, through OPal.dll. The zone-
// dependent cases run in child processes with a zone of their own in TZ,
// given in the POSIX form that both Wine's system clock and the C runtime
// read (the runtime takes TZ itself, does not understand zone names such as
// Europe/Berlin, and keeps to its own summer-time dates, the US ones).

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "opal/opal.h"
#include "support/test_kit.h"

namespace {

// Summer time from the last Sunday of March to the last Sunday of October,
// one hour east of UTC in winter; two hours east without summer time; five
// hours west without summer time.
const wchar_t kCentralEurope[] = L"CET-1CEST,M3.5.0,M10.5.0/3";
const wchar_t kEasternEurope[] = L"EET-2";
const wchar_t kEasternUs[] = L"EST5";
// Five hours west of UTC with summer time from the second Sunday of March
// to the first Sunday of November: the C runtime's own rules agree.
const wchar_t kEasternUsSummer[] = L"EST5EDT,M3.2.0,M11.1.0";

// The default date-and-time text of a wall-clock reading: the C runtime's
// "%c", as the library's format is.
std::wstring Text(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    wchar_t text[128];
    return std::wstring(text, std::wcsftime(text, 128, L"%c", &tm));
}

struct Result {
    int answer;
    std::wstring text;
};

Result Convert(const wchar_t* date, bool convert = false, unsigned capacity = 128) {
    wchar_t buffer[128];
    std::fill(std::begin(buffer), std::end(buffer), L'#');
    const int answer = opal_PdfTime2LocalTime(date, capacity, buffer, convert ? 1 : 0);
    return {answer, buffer[0] == L'#' ? L"<untouched>" : std::wstring(buffer)};
}

TEST(PdfDate, FieldsByPosition) {
    const struct {
        const wchar_t* date;
        std::wstring text;  // empty: the fields form no valid moment
    } cases[] = {
        {L"D:20230415", Text(2023, 4, 15, 0, 0, 0)},
        {L"D:20230415103000", Text(2023, 4, 15, 10, 30, 0)},
        {L"D:20230415103000+02'00'", Text(2023, 4, 15, 10, 30, 0)},  // zone part ignored
        {L"D:20230415103000Z", Text(2023, 4, 15, 10, 30, 0)},
        {L"D:2023041510+02'00'", Text(2023, 4, 15, 10, 0, 2)},  // minute "+0", second "2'"
        {L"D:20230415107500", Text(2023, 4, 15, 11, 15, 0)},    // minutes carried
        {L"D:20230415240000", Text(2023, 4, 15, 0, 0, 0)},      // hour wrapped, same day
        {L"D:20230415-51000", Text(2023, 4, 15, 19, 10, 0)},    // negative hour wrapped
        {L"D:20230415 9-500", Text(2023, 4, 15, 8, 55, 0)},     // negative minute borrowed
        {L"D:19500101120000", Text(1950, 1, 1, 12, 0, 0)},      // before the C runtime's range
        {L"xy20230415103000", Text(2023, 4, 15, 10, 30, 0)},    // the prefix is never tested
        {L"20230415103000", L""},      // no prefix: year 2304, month 15
        {L"D:2023", L""},              // no day
        {L"D:", L""},
        {L"D:20230015", L""},          // month 0
        {L"D:20231315", L""},          // month 13
        {L"D:20230230", L""},          // 30 February
        {L"D:20230415996000", L""},    // hour 99 wraps once only
        {L"D:20230415xx3000", Text(2023, 4, 15, 0, 30, 0)},  // no digits: 0
    };
    for (const auto& c : cases) {
        const Result r = Convert(c.date);
        EXPECT_EQ(1, r.answer) << c.date;
        EXPECT_EQ(c.text, r.text) << c.date;
    }
}

TEST(PdfDate, EmptyDateGivesTheEmptyText) {
    EXPECT_EQ(1, Convert(L"").answer);
    EXPECT_EQ(L"", Convert(L"").text);
}

TEST(PdfDate, RefusedArgumentsTouchNothing) {
    EXPECT_EQ(0, Convert(nullptr).answer);
    EXPECT_EQ(L"<untouched>", Convert(nullptr).text);
    EXPECT_EQ(0, Convert(L"D:20230415", false, 0).answer);
    EXPECT_EQ(L"<untouched>", Convert(L"D:20230415", false, 0).text);
    EXPECT_EQ(0, opal_PdfTime2LocalTime(L"D:20230415", 128, nullptr, 0));
}

TEST(PdfDate, CapacityOneTooSmallLeavesTheEmptyText) {
    const std::wstring text = Text(2023, 4, 15, 10, 30, 0);
    const unsigned fits = static_cast<unsigned>(text.size()) + 1;
    EXPECT_EQ(0, Convert(L"D:20230415103000", false, fits - 1).answer);
    EXPECT_EQ(L"", Convert(L"D:20230415103000", false, fits - 1).text);
    EXPECT_EQ(1, Convert(L"D:20230415103000", false, fits).answer);
    EXPECT_EQ(text, Convert(L"D:20230415103000", false, fits).text);
}

TEST(PdfDate, DestinationMayBeTheDate) {
    wchar_t buffer[128] = L"D:20230415103000";
    EXPECT_EQ(1, opal_PdfTime2LocalTime(buffer, 128, buffer, 0));
    EXPECT_EQ(Text(2023, 4, 15, 10, 30, 0), std::wstring(buffer));
}

std::map<std::wstring, std::wstring> RunChild(const std::wstring& zone, const std::vector<std::wstring>& args) {
    opaltest::Child child(L"util_child.exe", args, {{L"TZ", zone}});
    EXPECT_EQ(0u, child.Wait()) << child.output();
    return child.Values();
}

// With the flag the reading moves to UTC by the zone's full offset on that
// date; without it the zone plays no part.
TEST(PdfDate, ConversionFlagInTwoZones) {
    const struct {
        const wchar_t* zone;
        const wchar_t* flag;
        std::wstring text;
    } cases[] = {
        {kCentralEurope, L"1", Text(2023, 4, 15, 8, 30, 0)},  // summer time in force: two hours
        {kCentralEurope, L"0", Text(2023, 4, 15, 10, 30, 0)},
        {kEasternUs, L"1", Text(2023, 4, 15, 15, 30, 0)},
        {kEasternUs, L"0", Text(2023, 4, 15, 10, 30, 0)},
    };
    for (const auto& c : cases) {
        auto values = RunChild(c.zone, {L"pdfdate", L"D:20230415103000+02'00'", c.flag});
        EXPECT_EQ(L"1", values[L"answer"]) << c.zone << L" " << c.flag;
        EXPECT_EQ(c.text, values[L"text"]) << c.zone << L" " << c.flag;
    }
}

// A null record: the call returns at once, and the caller's error state is
// as it was (nothing was read or written on its behalf).
TEST(SystemTime, NullRecordIsLeftAlone) {
    constexpr DWORD kCallersError = 0x2BADF00D;
    ::SetLastError(kCallersError);
    errno = ERANGE;
    opal_GetSystemTime(nullptr);
    EXPECT_EQ(kCallersError, ::GetLastError());
    EXPECT_EQ(ERANGE, errno);
}

TEST(SystemTime, TheSystemsUtcToTheSecondWithoutMilliseconds) {
    SYSTEMTIME before, after;
    ::GetSystemTime(&before);
    opal_SystemTime record;
    std::memset(&record, 0xff, sizeof record);
    opal_GetSystemTime(&record);
    ::GetSystemTime(&after);
    EXPECT_EQ(0, record.milliseconds);
    auto key = [](unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s) {
        return ((((y * 13ull + mo) * 32 + d) * 24 + h) * 60 + mi) * 60 + s;
    };
    const auto got = key(record.year, record.month, record.day, record.hour, record.minute, record.second);
    EXPECT_LE(key(before.wYear, before.wMonth, before.wDay, before.wHour, before.wMinute, before.wSecond), got);
    EXPECT_GE(key(after.wYear, after.wMonth, after.wDay, after.wHour, after.wMinute, after.wSecond), got);
    EXPECT_TRUE(record.dayOfWeek == before.wDayOfWeek || record.dayOfWeek == after.wDayOfWeek);
}

// In zones with and without summer time, at moments when the local reading
// is ambiguous: the record is the UTC moment, never an hour off.
TEST(SystemTime, RightInEveryZoneAndInTheRepeatedHour) {
    const struct {
        const wchar_t* zone;
        std::vector<std::wstring> utc;  // year month day hour minute second ms
        std::wstring record;
    } cases[] = {
        // 01:30 local happens twice on 1 November 2026 in the eastern US:
        // at 05:30 UTC (summer time) and at 06:30 UTC (standard time).
        {kEasternUsSummer, {L"2026", L"11", L"1", L"5", L"30", L"0", L"0"}, L"2026-11-1 5:30:0.0 dow 0"},
        {kEasternUsSummer, {L"2026", L"11", L"1", L"6", L"30", L"0", L"0"}, L"2026-11-1 6:30:0.0 dow 0"},
        // 02:30 local happens twice on 25 October 2026 in Central Europe:
        // at 00:30 UTC (summer time) and at 01:30 UTC (standard time).
        {kCentralEurope, {L"2026", L"10", L"25", L"0", L"30", L"0", L"500"}, L"2026-10-25 0:30:0.0 dow 0"},
        {kCentralEurope, {L"2026", L"10", L"25", L"1", L"30", L"0", L"0"}, L"2026-10-25 1:30:0.0 dow 0"},
        // The hour skipped in spring: 02:30 local does not exist.
        {kCentralEurope, {L"2026", L"3", L"29", L"1", L"30", L"59", L"999"}, L"2026-3-29 1:30:59.0 dow 0"},
        // 23:30 local on New Year's Eve two hours east of UTC.
        {kEasternEurope, {L"2026", L"12", L"31", L"21", L"30", L"0", L"0"}, L"2026-12-31 21:30:0.0 dow 4"},
        {kEasternUs, {L"2027", L"1", L"1", L"3", L"0", L"0", L"0"}, L"2027-1-1 3:0:0.0 dow 5"},
    };
    for (const auto& c : cases) {
        std::vector<std::wstring> args{L"now-at"};
        args.insert(args.end(), c.utc.begin(), c.utc.end());
        EXPECT_EQ(c.record, RunChild(c.zone, args)[L"record"]) << c.zone;
    }
    // And the real clock, in zones with summer time.
    EXPECT_EQ(L"1", RunChild(kCentralEurope, {L"now"})[L"within"]);
    EXPECT_EQ(L"1", RunChild(kEasternUsSummer, {L"now"})[L"within"]);
}

}  // namespace
