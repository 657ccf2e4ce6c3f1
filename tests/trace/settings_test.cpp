// The settings block: layout and defaults, creation from the registry, a
// block that exists already, Reload, the setters' limits, Detach, the log's
// ageing, and OPal.dll's own block.

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "opal/opal.h"
#include "opal/tracer.h"
#include "trace/detail.h"
#include "support/tracer_kit.h"

namespace {

using orvex::trace::Tracer;
using orvex::trace::TracerSettings;
using opaltest::ScratchTracer;
using opaltest::TracerRegistry;

// Every byte of a block that holds the defaults is zero except Flag's 1.
void ExpectDefaults(const TracerSettings& block) {
    TracerSettings expected;
    // The memset also clears any padding between the fields, so the memcmp below can compare whole
    // blocks instead of going field by field.
    std::memset(&expected, 0, sizeof(expected));
    expected.Flag = 1;
    EXPECT_EQ(0, std::memcmp(&expected, &block, sizeof(block)))
        << "Level " << block.Level << " OutputMode " << block.OutputMode << " Flag " << block.Flag;
}

// Gives the moment that many days before now. A FILETIME counts units of 100 ns in two 32-bit
// halves, so they are joined into one 64-bit number before subtracting: 4 days are 345600 s, or
// 3456000000000 units. Fractions of a second are dropped, and days must not be negative because
// the product is cast to an unsigned type.
FILETIME Ago(double days) {
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t{};
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    t.QuadPart -= static_cast<ULONGLONG>(days * 24 * 3600) * 10000000ULL;
    FILETIME then;
    then.dwLowDateTime = t.LowPart;
    then.dwHighDateTime = t.HighPart;
    return then;
}

// Sets the creation, access and write times alike. The file must exist already. The ASSERT leaves
// only this helper, so after a failed open the calling test records the failure but carries on.
void SetAllTimes(const std::wstring& path, const FILETIME& when) {
    HANDLE file = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    ::SetFileTime(file, &when, &when, &when);
    ::CloseHandle(file);
}

// Age of the file's creation time in units of the FILETIME's high half.
DWORD CreationAge(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    // One unit of the high half is 2^32 times 100 ns, about 429.5 s, so a day is about 201 units.
    // Two moments less than a unit apart can still differ by 1 when the low half wraps between
    // them.
    return now.dwHighDateTime - data.ftCreationTime.dwHighDateTime;
}

// The rule is cumulative except at 4: level 3 passes 0 to 3, level 4 refuses those and passes 4
// alone, and level 5 passes 4 again together with the rest. The row for 6 shows that higher levels
// act like 5, the row for -1 that even message 0 can be refused.
TEST(TracerBlock, LevelTestTable) {
    // Under 4 only information passes; otherwise every message up to the level.
    struct Case {
        int level;
        bool passes[6];  // messages 0 to 5
    } const cases[] = {
        {-1, {false, false, false, false, false, false}}, {0, {true, false, false, false, false, false}},
        {1, {true, true, false, false, false, false}},     {2, {true, true, true, false, false, false}},
        {3, {true, true, true, true, false, false}},       {4, {false, false, false, false, true, false}},
        {5, {true, true, true, true, true, true}},         {6, {true, true, true, true, true, true}},
    };
    for (const auto& c : cases)
        for (int m = 0; m <= 5; ++m)
            EXPECT_EQ(c.passes[m], orvex::trace::LevelPasses(c.level, m)) << "level " << c.level << " message " << m;
}

// The inline test on a mapped block gives the table's answer at the ends of
// the 32-bit range too; with no block mapped it fails for every message
// level, the lowest included, which a block holding that level would pass.
TEST(TracerBlock, LevelTestOnABlockAndWithoutOne) {
    const std::int32_t values[] = {INT32_MIN, INT32_MIN + 1, -1, 0, 1, 3, 4, 5, INT32_MAX - 1, INT32_MAX};
    ScratchTracer scratch(0);
    for (std::int32_t level : values) {
        // Writing straight into the mapped block shows that IsLevelOn reads the level at each call
        // and keeps no copy from the time of attaching.
        scratch.Block().Level = level;
        for (std::int32_t message : values)
            EXPECT_EQ(orvex::trace::LevelPasses(level, message), scratch.m_Tracer.IsLevelOn(message))
                << "level " << level << " message " << message;
    }
    // This passes just before the Detach, so the false answer to the same message afterwards comes
    // from the missing block and not from the level.
    EXPECT_TRUE(scratch.m_Tracer.IsLevelOn(INT32_MIN));  // the block still holds INT32_MAX
    scratch.m_Tracer.Detach();
    const Tracer unattached{Tracer::Unattached{}};
    for (std::int32_t message : values) {
        EXPECT_FALSE(scratch.m_Tracer.IsLevelOn(message)) << "detached, message " << message;
        EXPECT_FALSE(unattached.IsLevelOn(message)) << "never attached, message " << message;
    }
}

TEST(TracerBlock, SectionAndExecutableNames) {
    EXPECT_EQ(L"OrvexTracerSharedMemory812", orvex::trace::SectionName(812));
    // Holds only while the test program is built as trace_tests.exe; renaming the program means
    // changing this text.
    EXPECT_EQ(L"trace_tests", orvex::trace::ExecutableName());
}

// The executable's name is reduced by the shell's rules without the shell:
// the same answers as PathFindFileNameW and PathRemoveExtensionW.
TEST(TracerBlock, ExecutableNamesFollowTheShellsRules) {
    const wchar_t* const paths[] = {
        L"C:\\Apps\\Viewer.exe", L"C:\\Apps\\Viewer",      L"C:\\Apps\\my.viewer.v2.exe",
        L"C:\\My Apps\\View er.exe", L"C:\\Apps\\a.b c",     L"C:\\Apps.d\\tool",
        L"C:/Apps/unix.exe",         L"\\\\server\\share\\x.exe", L"C:Viewer.exe",
        L"C:\\Apps\\",             L"C:\\Apps\\\\double.exe", L"Viewer.exe",
        L".hidden",                  L"",                         L"C:\\Apps\\trailing.",
    };
    for (const wchar_t* path : paths) {
        wchar_t shell[MAX_PATH];
        wcscpy_s(shell, path);
        // The shell functions need a writable copy, since PathRemoveExtensionW cuts the text in
        // place. It is given the file name only, so the dot in the folder of "C:\Apps.d\tool"
        // plays no part.
        wchar_t* name = ::PathFindFileNameW(shell);
        ::PathRemoveExtensionW(name);
        EXPECT_EQ(std::wstring(name), orvex::trace::detail::ExecutableNameOf(path)) << std::wstring(path).size();
    }
}

// What a text read from the registry gives for any data a value can hold,
// in a buffer of 8 units and of 400.
TEST(RegistryText, IsTheDataUpToItsFirstTerminatorWhenItFits) {
    // The process id in the key's name keeps test programs running at the same time from sharing
    // values.
    const std::wstring subKey = L"Software\\OPalTests\\text-read-" + std::to_wstring(::GetCurrentProcessId());
    opal::ScopedRegKey key = opal::registry::OpenOrCreateKey(HKEY_CURRENT_USER, subKey.c_str(), KEY_ALL_ACCESS);
    ASSERT_TRUE(key);
    // Builds value data of exactly the given number of units, zero-filled beyond the text.
    // "abcdef" in 6 units therefore has no terminator, while seven characters in 8 units end with
    // one.
    auto bytesOf = [](const std::wstring& text, std::size_t units) {
        std::vector<BYTE> bytes(units * sizeof(wchar_t));
        std::memcpy(bytes.data(), text.data(), std::min(bytes.size(), text.size() * sizeof(wchar_t)));
        return bytes;
    };
    const struct Case {
        const wchar_t* name;
        DWORD type;
        std::vector<BYTE> data;
        // The expected text when 8 units are offered. Data of more than 8 units gives an empty
        // text, not a cut one: "longer" has 21 units, so nothing of it is returned here and all 20
        // characters are with 400.
        const wchar_t* inEight;
        const wchar_t* inFourHundred;
    } cases[] = {
        {L"plain", REG_SZ, bytesOf(L"C:\\logs\\a.log", 16), L"", L"C:\\logs\\a.log"},
        {L"unterminated", REG_SZ, bytesOf(L"abcdef", 6), L"abcdef", L"abcdef"},
        {L"inner-nul", REG_SZ, bytesOf(std::wstring(L"ab\0cd", 5), 6), L"ab", L"ab"},
        // 7 units: all 8 would be needed with a terminator, and 8 are offered.
        {L"fills", REG_SZ, bytesOf(std::wstring(7, L'x'), 7), L"xxxxxxx", L"xxxxxxx"},
        {L"fits", REG_SZ, bytesOf(std::wstring(7, L'x'), 8), L"xxxxxxx", L"xxxxxxx"},
        {L"longer", REG_SZ, bytesOf(std::wstring(20, L'y'), 21), L"", L"yyyyyyyyyyyyyyyyyyyy"},
        {L"odd-bytes", REG_BINARY, {'a', 0, 'b'}, L"a", L"a"},
        {L"number", REG_DWORD, {0x41, 0, 0x42, 0}, L"AB", L"AB"},
        {L"empty", REG_SZ, {}, L"", L""},
        {L"expand", REG_EXPAND_SZ, bytesOf(L"%TEMP%\\x", 10), L"", L"%TEMP%\\x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(opaltest::Narrow(c.name));
        // The API stores the bytes as given and adds no terminator, which is what lets the table
        // hold unterminated and odd-sized data. The value's type does not matter to the reader
        // either: the REG_DWORD bytes 41 00 42 00 come back as "AB", and %TEMP% stays unexpanded.
        ASSERT_EQ(ERROR_SUCCESS, ::RegSetValueExW(key.Get(), c.name, 0, c.type, c.data.data(),
                                                  static_cast<DWORD>(c.data.size())));
        EXPECT_EQ(c.inEight, opal::registry::ReadText(key.Get(), c.name, 8));
        EXPECT_EQ(c.inFourHundred, opal::registry::ReadText(key.Get(), c.name, 400));
    }
    // A missing value, a buffer of no units and a null key all give the same empty text, so a
    // caller cannot tell them from a value that is empty.
    EXPECT_EQ(L"", opal::registry::ReadText(key.Get(), L"missing", 8));
    EXPECT_EQ(L"", opal::registry::ReadText(key.Get(), L"plain", 0));
    EXPECT_EQ(L"", opal::registry::ReadText(nullptr, L"plain", 8));
    // The handle is closed first because Windows removes a deleted key only once its last open
    // handle is gone.
    key.Reset();
    ::RegDeleteKeyW(HKEY_CURRENT_USER, subKey.c_str());
}

class TracerRegistryTest : public ::testing::Test {
protected:
    // Built anew for each test and destroyed after the test's body, hence after the tracers that
    // are local to it.
    TracerRegistry m_Registry;
};

TEST_F(TracerRegistryTest, NewBlockWithoutLogValueHoldsTheDefaults) {
    // Null stands for a value that is absent, the empty text for one that exists without content;
    // both must lead to the defaults. The cast gives the two list elements one type.
    for (const wchar_t* value : {static_cast<const wchar_t*>(nullptr), L""}) {
        if (value)
            m_Registry.SetText(TracerRegistry::LogValue(), value);
        else
            m_Registry.Delete(TracerRegistry::LogValue());
        ScratchTracer scratch;
        ExpectDefaults(scratch.Block());
        // Starts at 1 because the default Level 0 still passes message 0.
        for (int m = 1; m <= 4; ++m) EXPECT_FALSE(scratch.m_Tracer.IsLevelOn(m)) << m;
        EXPECT_FALSE(scratch.m_Tracer.IsEnabled());
    }
}

TEST_F(TracerRegistryTest, NewBlockTakesTheLogValueNamedAfterTheExecutable) {
    const std::wstring log = opaltest::NewPath(L"v");
    m_Registry.SetText(TracerRegistry::LogValue(), log);
    Tracer tracer(opaltest::FreshProcessId());
    ASSERT_NE(nullptr, tracer.GetBlock());
    TracerSettings expected;
    std::memset(&expected, 0, sizeof(expected));
    expected.Level = 3;
    expected.OutputMode = 2;
    expected.Flag = 1;
    // copy() writes no terminator; the memset above supplies it. The comparison thus also requires
    // the rest of the LogFile field to be zero.
    log.copy(expected.LogFile, log.size());
    EXPECT_EQ(0, std::memcmp(&expected, tracer.GetBlock(), sizeof(expected)));
    EXPECT_FALSE(opaltest::Exists(log)) << "the set-up does not create the log";
}

TEST_F(TracerRegistryTest, LogValueLongerThan259CharactersIsNotTaken) {
    const std::wstring stem = opaltest::TestFolder() + L"\\";
    struct Case {
        std::size_t length;
        bool taken;
    } const cases[] = {{259, true}, {260, false}, {400, false}};
    for (const auto& c : cases) {
        // Pads the name so that the whole path has exactly the wanted length. The folder with its
        // backslash must be no longer than 259 characters, or the subtraction wraps around.
        const std::wstring path = stem + std::wstring(c.length - stem.size(), L'x');
        m_Registry.SetText(TracerRegistry::LogValue(), path);
        ScratchTracer scratch;
        if (c.taken) {
            EXPECT_EQ(3, scratch.Block().Level) << c.length;
            EXPECT_EQ(path, scratch.Block().LogFile) << c.length;
        } else {
            ExpectDefaults(scratch.Block());
        }
    }
}

TEST_F(TracerRegistryTest, SecondAttachInTheSameProcessChangesNothing) {
    m_Registry.Delete(TracerRegistry::LogValue());
    const std::uint32_t id = opaltest::FreshProcessId();
    Tracer first(id);
    ASSERT_NE(nullptr, first.GetBlock());
    first.SetLevel(5);
    first.SetLogFile(L"C:\\kept.log");

    // The registry changes only after the block exists, so the second tracer would show Level 3
    // and the new path if attaching read the settings again.
    m_Registry.SetText(TracerRegistry::LogValue(), opaltest::NewPath(L"changed"));
    Tracer second(id);
    ASSERT_NE(nullptr, second.GetBlock());
    EXPECT_EQ(5, second.GetBlock()->Level);
    EXPECT_STREQ(L"C:\\kept.log", second.GetBlock()->LogFile);

    second.SetLevel(2);
    std::int32_t level = 0;
    EXPECT_TRUE(first.GetLevel(level));
    EXPECT_EQ(2, level) << "both modules trace by the same block";

    // Attaching the same tracer again also finds the block as it is.
    second.Attach(id);
    EXPECT_EQ(2, second.GetBlock()->Level);
}

TEST_F(TracerRegistryTest, SectionThatExistsAlreadyIsUsedAsFound) {
    const std::wstring log = opaltest::NewPath(L"old");
    opaltest::WriteTextFile(log, "old records");
    // Four days is an age at which creating a block empties the log, as LogAgeingAtCreation shows,
    // so the untouched text at the end proves that ageing was skipped.
    SetAllTimes(log, Ago(4));
    m_Registry.SetText(TracerRegistry::LogValue(), log);

    const std::uint32_t id = opaltest::FreshProcessId();
    // The section is made by hand under the name the tracer will look for, and this handle and
    // view keep it alive until the end of the test.
    HANDLE section = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(TracerSettings),
                                          orvex::trace::SectionName(id).c_str());
    ASSERT_NE(nullptr, section);
    auto* raw = static_cast<unsigned char*>(::MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(nullptr, raw);
    // Gives 1, 8, 15 and so on, modulo 256. The pattern repeats only after 256 bytes, so a field
    // that is reset or moved shows up in the comparison.
    for (std::size_t i = 0; i < sizeof(TracerSettings); ++i) raw[i] = static_cast<unsigned char>(i * 7 + 1);
    std::vector<unsigned char> before(raw, raw + sizeof(TracerSettings));
    {
        Tracer tracer(id);
        ASSERT_NE(nullptr, tracer.GetBlock());
        EXPECT_EQ(0, std::memcmp(before.data(), tracer.GetBlock(), before.size()));
    }
    EXPECT_EQ("old records", opaltest::ReadFileBytes(log)) << "no ageing for a block that exists";
    ::UnmapViewOfFile(raw);
    ::CloseHandle(section);
}

TEST_F(TracerRegistryTest, ReloadReplacesTheWholeBlock) {
    ScratchTracer scratch(5, 3);
    // These fields have no source in the registry, so they show whether Reload clears the block or
    // only overwrites the log settings.
    scratch.m_Tracer.SetFlag(9);
    scratch.m_Tracer.SetScriptFile(L"a.scr");
    scratch.m_Tracer.SetCommandName(L"Open");
    wchar_t* aux = nullptr;
    ASSERT_TRUE(scratch.m_Tracer.GetAuxiliaryText(aux));
    // The pointer leads into the block itself, so this write changes the shared text without a
    // setter.
    aux[0] = L'x';

    const std::wstring log = opaltest::NewPath(L"reload");
    m_Registry.SetText(TracerRegistry::LogValue(), log);
    scratch.m_Tracer.Reload();
    EXPECT_EQ(3, scratch.Block().Level);
    EXPECT_EQ(2, scratch.Block().OutputMode);
    EXPECT_EQ(1, scratch.Block().Flag);
    EXPECT_EQ(log, scratch.Block().LogFile);
    EXPECT_STREQ(L"", scratch.Block().ScriptFile);
    EXPECT_STREQ(L"", scratch.Block().AuxiliaryText);

    scratch.m_Tracer.SetScriptFile(L"b.scr");
    m_Registry.Delete(TracerRegistry::LogValue());
    // With the value gone, the path and the level taken by the first Reload must vanish too, along
    // with the new script file.
    scratch.m_Tracer.Reload();
    ExpectDefaults(scratch.Block());
}

TEST_F(TracerRegistryTest, LogAgeingAtCreation) {
    struct Case {
        double days;
        bool emptied;
    } const cases[] = {{4, true}, {1, false}};
    for (const auto& c : cases) {
        const std::wstring log = opaltest::NewPath(L"aged");
        opaltest::WriteTextFile(log, "\r\nrecord one\r\nrecord two");
        // Must come after the writing, which would otherwise set a fresh write time.
        SetAllTimes(log, Ago(c.days));
        m_Registry.SetText(TracerRegistry::LogValue(), log);
        ScratchTracer scratch;
        EXPECT_EQ(3, scratch.Block().Level);
        if (c.emptied) {
            EXPECT_EQ("", opaltest::ReadFileBytes(log)) << c.days;
            // Allows 1 because the high half of the clock may step on between the emptying and
            // this check.
            EXPECT_LE(CreationAge(log), 1u) << "a new period starts now";
        } else {
            EXPECT_EQ("\r\nrecord one\r\nrecord two", opaltest::ReadFileBytes(log)) << c.days;
            // A log one day old is about 201 units of age, so a value above 100 shows that its
            // creation time was left alone.
            EXPECT_GT(CreationAge(log), 100u);
        }
    }
}

TEST(TracerBlockSetters, SetLogFileTakesUpTo260Characters) {
    ScratchTracer scratch;
    // The setter takes one character more than the registry route, where a path of 260 is already
    // refused.
    const std::wstring fits(260, L'p'), tooLong(261, L'q');
    EXPECT_TRUE(scratch.m_Tracer.SetLogFile(fits.c_str()));
    EXPECT_EQ(fits, scratch.Block().LogFile);
    EXPECT_FALSE(scratch.m_Tracer.SetLogFile(tooLong.c_str()));
    // A path that is too long is refused as a whole: the earlier one stays, neither cut nor
    // cleared.
    EXPECT_EQ(fits, scratch.Block().LogFile);
    EXPECT_FALSE(scratch.m_Tracer.SetLogFile(nullptr));
    // A shorter path zeroes the rest of the field.
    EXPECT_TRUE(scratch.m_Tracer.SetLogFile(L"C:\\a.log"));
    // "C:\a.log" has 8 characters, so index 8 is its terminator and everything after it would
    // still be 'p' from the first path if only the new text were copied.
    for (std::size_t i = 8; i < orvex::trace::kPathUnits; ++i) ASSERT_EQ(L'\0', scratch.Block().LogFile[i]) << i;
}

TEST(TracerBlockSetters, AccessorsAndWholeRecordCopies) {
    ScratchTracer scratch;
    std::int32_t value = 0;
    // Neither -7 nor 11 below is a level or mode that the writers use specially; the setters store
    // such numbers without clamping them.
    EXPECT_TRUE(scratch.m_Tracer.SetLevel(-7));
    EXPECT_TRUE(scratch.m_Tracer.GetLevel(value));
    EXPECT_EQ(-7, value);
    EXPECT_TRUE(scratch.m_Tracer.SetOutputMode(11));
    EXPECT_TRUE(scratch.m_Tracer.GetOutputMode(value));
    EXPECT_EQ(11, value);
    EXPECT_TRUE(scratch.m_Tracer.SetFlag(0));
    EXPECT_TRUE(scratch.m_Tracer.GetFlag(value));
    EXPECT_EQ(0, value);
    const wchar_t* log = nullptr;
    EXPECT_TRUE(scratch.m_Tracer.GetLogFile(log));
    // Compares addresses, not text: the getter hands out a pointer into the block, which must not
    // be used after Detach.
    EXPECT_EQ(scratch.Block().LogFile, log);

    TracerSettings copy = scratch.m_Tracer.GetSettings();
    EXPECT_EQ(0, std::memcmp(&copy, &scratch.Block(), sizeof(copy)));
    // GetSettings returned a copy, so these changes reach the block only through SetSettings,
    // which replaces the whole record and returns the tracer itself.
    copy.Level = 4;
    copy.CommandName[0] = L'c';
    EXPECT_EQ(&scratch.m_Tracer, &scratch.m_Tracer.SetSettings(copy));
    EXPECT_EQ(0, std::memcmp(&copy, &scratch.Block(), sizeof(copy)));
}

TEST(TracerBlockSetters, AfterDetachEveryAccessorAnswersFalse) {
    ScratchTracer scratch(3, 2, opaltest::NewPath(L"detached"));
    // Copied before the Detach, because the block's memory can no longer be read afterwards.
    const std::wstring log = scratch.Block().LogFile;
    scratch.m_Tracer.Detach();
    EXPECT_EQ(nullptr, scratch.m_Tracer.GetBlock());
    // A recognisable number: the getters that answer false must leave the caller's variable as it
    // was.
    std::int32_t value = 42;
    const wchar_t* text = nullptr;
    wchar_t* aux = nullptr;
    EXPECT_FALSE(scratch.m_Tracer.GetLevel(value));
    EXPECT_FALSE(scratch.m_Tracer.GetOutputMode(value));
    EXPECT_FALSE(scratch.m_Tracer.GetFlag(value));
    EXPECT_EQ(42, value);
    EXPECT_FALSE(scratch.m_Tracer.SetLevel(value));
    EXPECT_FALSE(scratch.m_Tracer.SetOutputMode(value));
    EXPECT_FALSE(scratch.m_Tracer.SetFlag(value));
    EXPECT_FALSE(scratch.m_Tracer.GetLogFile(text));
    EXPECT_FALSE(scratch.m_Tracer.GetAuxiliaryText(aux));
    EXPECT_FALSE(scratch.m_Tracer.SetLogFile(L"C:\\x.log"));
    EXPECT_FALSE(scratch.m_Tracer.IsEnabled());
    EXPECT_FALSE(scratch.m_Tracer.IsLevelOn(1));
    EXPECT_FALSE(scratch.m_Tracer.HasScriptErrorFile());
    // Without a block the record handed out is the set of defaults, not zeros throughout, since
    // Flag is 1.
    ExpectDefaults(scratch.m_Tracer.GetSettings());
    // From here on the calls have no answer to check; they must return without a block to work on,
    // and the log that Level 3 and mode 2 would have written to must not appear.
    scratch.m_Tracer.SetSettings(scratch.m_Tracer.GetSettings());
    scratch.m_Tracer.Reload();
    scratch.m_Tracer.WriteLog(L"nothing");
    orvex::trace::WriteErrorReport(&scratch.m_Tracer, L"nothing %d", 1);
    EXPECT_FALSE(opaltest::Exists(log));
    scratch.m_Tracer.Detach();  // twice is harmless
}

TEST(TracerBlockSetters, AttachExistingOpensOnlyABlockThatExists) {
    Tracer tracer{Tracer::Unattached{}};
    EXPECT_EQ(nullptr, tracer.GetBlock());
    // A fresh id has no section yet. A false answer with the block still null shows that this
    // call, unlike Attach, does not create one.
    EXPECT_FALSE(tracer.AttachExisting(opaltest::FreshProcessId()));
    EXPECT_EQ(nullptr, tracer.GetBlock());
    ScratchTracer scratch(2);
    EXPECT_TRUE(tracer.AttachExisting(scratch.m_Id));
    EXPECT_EQ(2, tracer.GetBlock()->Level);
}

// OPal.dll attached its module tracer to this process's block at load.
TEST(OpalModuleTracer, ExportHandsOutThisProcessBlockInPlace) {
    auto* block = static_cast<TracerSettings*>(opal_GetTracerMemBlock());
    ASSERT_NE(nullptr, block);
    Tracer own;  // the same section, through a view of its own
    ASSERT_NE(nullptr, own.GetBlock());
    // The addresses differ, so the values seen below through the other pointer travel through the
    // shared section and not through one common view.
    EXPECT_NE(static_cast<void*>(own.GetBlock()), static_cast<void*>(block));
    // This is the block the module itself traces by, not a scratch one, so its settings are put
    // back at the end. Only EXPECT checks follow, so a failing one still reaches the restoring
    // call.
    const TracerSettings saved = own.GetSettings();
    own.SetLevel(4);
    own.SetLogFile(L"C:\\seen.log");
    EXPECT_EQ(4, block->Level);
    EXPECT_STREQ(L"C:\\seen.log", block->LogFile);
    // The other direction: a write through the exported pointer is seen by the tracer's own view.
    block->OutputMode = 3;
    std::int32_t mode = 0;
    own.GetOutputMode(mode);
    EXPECT_EQ(3, mode);
    own.SetSettings(saved);
}

}  // namespace
