// Library loading with real libraries: the small probe library of the test
// build, copied under several names and into several folders. The library's
// imports of the system's loading calls are watched, so each test sees the
// exact name and call the system was handed.

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "opal/opal.h"
#include "support/import_patch.h"
#include "support/test_kit.h"

namespace opaltest {
namespace {

std::wstring ModulePath(HMODULE module) {
    wchar_t buffer[1024] = {};
    const DWORD n = ::GetModuleFileNameW(module, buffer, 1024);
    return std::wstring(buffer, n);
}

void Copy(const std::wstring& from, const std::wstring& to) {
    MakeDirs(opaltest::ParentOf(to));
    if (!::CopyFileW(from.c_str(), to.c_str(), FALSE)) throw std::runtime_error("cannot copy to " + Narrow(to));
}

std::wstring Probe() { return ExeFolder() + L"\\loc_probe.dll"; }

// A loaded module, freed at the end of the test.
struct Loaded {
    explicit Loaded(void* handle) : module(static_cast<HMODULE>(handle)) {}
    ~Loaded() {
        if (module != nullptr) ::FreeLibrary(module);
    }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
    HMODULE module;
};

// One call the library made to the system's loader.
struct LoaderCall {
    std::wstring name;
    bool extended;  // LoadLibraryExW rather than LoadLibraryW
    DWORD flags;
};

std::vector<LoaderCall>* g_calls = nullptr;
opaltest::ImportPatch* g_plain = nullptr;
opaltest::ImportPatch* g_extended = nullptr;

HMODULE WINAPI RecordPlain(LPCWSTR name) {
    g_calls->push_back({name, false, 0});
    return g_plain->Original<decltype(&::LoadLibraryW)>()(name);
}

HMODULE WINAPI RecordExtended(LPCWSTR name, HANDLE file, DWORD flags) {
    g_calls->push_back({name, true, flags});
    return g_extended->Original<decltype(&::LoadLibraryExW)>()(name, file, flags);
}

class Loading : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls = &calls_;
        const HMODULE opal = ::GetModuleHandleW(L"OPal.dll");
        plain_ = std::make_unique<opaltest::ImportPatch>(opal, "KERNEL32.dll", "LoadLibraryW",
                                                         reinterpret_cast<void*>(&RecordPlain));
        extended_ = std::make_unique<opaltest::ImportPatch>(opal, "KERNEL32.dll", "LoadLibraryExW",
                                                            reinterpret_cast<void*>(&RecordExtended));
        g_plain = plain_.get();
        g_extended = extended_.get();
        savedMode_ = ::GetErrorMode();
    }
    void TearDown() override {
        extended_.reset();
        plain_.reset();
        g_calls = nullptr;
        ::SetErrorMode(savedMode_);
        opal_Directory_SetSupportDirectory(supportBefore_.c_str());
    }

    // The one call the last operation made, or a note that it made another number.
    LoaderCall OnlyCall() {
        if (calls_.size() != 1) return {L"<" + std::to_wstring(calls_.size()) + L" calls>", false, 0};
        LoaderCall call = calls_.front();
        calls_.clear();
        return call;
    }

    static std::string SupportNow() {
        wchar_t buffer[1024] = {};
        opal_Directory_GetSupportDirectory(buffer, 1024);
        return Narrow(buffer);
    }

    ScratchDir scratch_{L"loading"};
    std::vector<LoaderCall> calls_;
    std::unique_ptr<opaltest::ImportPatch> plain_, extended_;
    UINT savedMode_ = 0;
    std::string supportBefore_ = SupportNow();
};

TEST_F(Loading, ANameWithoutAnExtensionGetsTheSuffixAndARootedNameTheAlteredSearch) {
    const struct {
        const wchar_t* name;
        const wchar_t* handed;
        bool extended;
    } cases[] = {
        {L"pdfcore", L"pdfcore.dll", false},
        {L"plugins.d\\pdfcore", L"plugins.d\\pdfcore.dll", false},
        {L"pdfcore.x86", L"pdfcore.x86", false},
        {L"pdfcore.dll", L"pdfcore.dll", false},
        {L"pdfcore.", L"pdfcore.", false},  // a final dot is an extension that is present
        {L".hidden", L".hidden.dll", false},  // a leading dot is not
        {L"codec.old", L"codec.old", false},  // presence counts, not the value
        {L"", L".dll", false},
        {L"1:\\pdfcore", L"1:\\pdfcore.dll", false},
        {L"C:pdfcore", L"C:pdfcore.dll", true},
        {L"C:\\Apps\\bin\\pdfcore", L"C:\\Apps\\bin\\pdfcore.dll", true},
        {L"C:\\Apps\\bin\\pdfcore.x86", L"C:\\Apps\\bin\\pdfcore.x86", true},
        {L"\\Apps\\pdfcore", L"\\Apps\\pdfcore.dll", true},
        {L"/apps/pdfcore", L"/apps/pdfcore.dll", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        Loaded loaded(opal_LoadLibraryW(c.name));
        EXPECT_EQ(nullptr, loaded.module);
        const LoaderCall call = OnlyCall();
        EXPECT_EQ(c.handed, call.name);
        EXPECT_EQ(c.extended, call.extended);
        EXPECT_EQ(c.extended ? DWORD{LOAD_WITH_ALTERED_SEARCH_PATH} : 0u, call.flags);
    }
}

TEST_F(Loading, RootedAndRelativeNamesLoadTheFilesTheyName) {
    const struct {
        const wchar_t* file;   // copy of the probe, below the scratch folder
        const wchar_t* given;  // the name given, below the scratch folder
    } cases[] = {
        {L"pdfcore.dll", L"pdfcore"},
        {L"pdfcore.x86", L"pdfcore.x86"},
        {L"codec.old", L"codec.old"},
        {L".hidden.dll", L".hidden"},
        {L"plugins.d\\pdfcore.dll", L"plugins.d\\pdfcore"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.given));
        Copy(Probe(), scratch_ / c.file);
        Loaded loaded(opal_LoadLibraryW((scratch_ / c.given).c_str()));
        ASSERT_NE(nullptr, loaded.module);
        EXPECT_TRUE(opaltest::SamePath(scratch_ / c.file, ModulePath(loaded.module)));
    }
    // A relative name goes to the system's standard search, which ends in
    // the current directory.
    Copy(Probe(), scratch_ / L"loc_relative_probe.dll");
    wchar_t saved[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, saved);
    ::SetCurrentDirectoryW(scratch_.path().c_str());
    calls_.clear();
    Loaded relative(opal_LoadLibraryW(L"loc_relative_probe"));
    ::SetCurrentDirectoryW(saved);
    ASSERT_NE(nullptr, relative.module);
    EXPECT_TRUE(opaltest::SamePath(scratch_ / L"loc_relative_probe.dll", ModulePath(relative.module)));
    const LoaderCall call = OnlyCall();
    EXPECT_EQ(L"loc_relative_probe.dll", call.name);
    EXPECT_FALSE(call.extended);
}

TEST_F(Loading, SupportLibrariesAreFoundInTheSupportDirectory) {
    Copy(Probe(), scratch_ / L"pdfcore.dll");
    Copy(Probe(), scratch_ / L"plugins\\ocr.dll");
    const std::wstring support = scratch_.path();
    ASSERT_EQ(1, opal_Directory_SetSupportDirectory(Narrow(support).c_str()));
    const std::wstring up = L"..\\" + opaltest::NameOf(support) + L"\\pdfcore";
    const struct {
        std::wstring name;
        std::wstring handed;
        std::wstring loads;  // empty: nothing to load there
    } cases[] = {
        {L"pdfcore", support + L"\\pdfcore.dll", support + L"\\pdfcore.dll"},
        {L"plugins\\ocr.dll", support + L"\\plugins\\ocr.dll", support + L"\\plugins\\ocr.dll"},
        {up, support + L"\\" + up + L".dll", support + L"\\pdfcore.dll"},  // not normalised
        {support + L"\\pdfcore", support + L"\\pdfcore.dll", support + L"\\pdfcore.dll"},
        {L"D:\\other\\ocr", L"D:\\other\\ocr.dll", L""},
        {L"", support + L".dll", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        Loaded loaded(opal_LoadSupportLibrary(c.name.c_str()));
        const LoaderCall call = OnlyCall();
        EXPECT_EQ(c.handed, call.name);
        EXPECT_TRUE(call.extended);
        EXPECT_EQ(DWORD{LOAD_WITH_ALTERED_SEARCH_PATH}, call.flags);
        if (c.loads.empty()) {
            EXPECT_EQ(nullptr, loaded.module);
        } else {
            ASSERT_NE(nullptr, loaded.module);
            EXPECT_TRUE(opaltest::SamePath(c.loads, ModulePath(loaded.module)));
        }
    }
    // Without a support directory, or with one too long for a scratch path
    // of 260 characters, a support library is an ordinary one; one that
    // fits but leaves no room for the name refuses it.
    const struct {
        std::string support;
        bool handed;
    } others[] = {{"", true}, {"C:\\" + std::string(257, 's'), true}, {"C:\\" + std::string(256, 's'), false}};
    for (const auto& other : others) {
        SCOPED_TRACE(other.support.size());
        ASSERT_EQ(1, opal_Directory_SetSupportDirectory(other.support.c_str()));
        Loaded plain(opal_LoadSupportLibrary(L"loc_no_such_library"));
        EXPECT_EQ(nullptr, plain.module);
        if (!other.handed) {
            EXPECT_TRUE(calls_.empty());
            continue;
        }
        const LoaderCall call = OnlyCall();
        EXPECT_EQ(L"loc_no_such_library.dll", call.name);
        EXPECT_FALSE(call.extended);
    }
}

// The name and its suffix must fit 259 characters: the 255-character name
// without an extension reaches the system, the 256-character one does not,
// and a 259-character name with its extension does.
TEST_F(Loading, NamesAreLimitedTo259CharactersWithTheSuffix) {
    // A real file whose full path has 259 characters.
    std::wstring folder = scratch_.path() + L"\\";
    folder += std::wstring(238 - folder.size(), L'f');
    const std::wstring stem = folder + L"\\" + std::wstring(255 - folder.size() - 1, L'p');
    ASSERT_EQ(255u, stem.size());
    Copy(Probe(), stem + L".dll");

    Loaded at255(opal_LoadLibraryW(stem.c_str()));
    EXPECT_NE(nullptr, at255.module);
    EXPECT_EQ(stem + L".dll", OnlyCall().name);

    Loaded at259(opal_LoadLibraryW((stem + L".dll").c_str()));
    EXPECT_NE(nullptr, at259.module);
    EXPECT_EQ(stem + L".dll", OnlyCall().name);

    // The narrow form has the same limits, after its conversion.
    for (const std::wstring& fits : {stem, stem + L".dll"}) {
        Loaded narrow(opal_LoadLibraryA(Narrow(fits).c_str()));
        EXPECT_NE(nullptr, narrow.module);
        EXPECT_EQ(stem + L".dll", OnlyCall().name);
    }

    // 256 without and 260 with an extension; one far longer than a scratch path.
    const std::wstring refused[] = {stem + L"q", stem + L".dllx", stem + std::wstring(100, L'q')};
    for (const auto& name : refused) {
        SCOPED_TRACE(name.size());
        // Refused before anything is handed over: the caller's last error stays.
        ::SetLastError(1234);
        EXPECT_EQ(nullptr, opal_LoadLibraryW(name.c_str()));
        EXPECT_EQ(nullptr, opal_LoadSupportLibrary(name.c_str()));
        EXPECT_EQ(nullptr, opal_LoadLibraryA(Narrow(name).c_str()));
        EXPECT_EQ(1234u, ::GetLastError());
        EXPECT_TRUE(calls_.empty());
    }
    // The support directory in front of a relative name counts too.
    ASSERT_EQ(1, opal_Directory_SetSupportDirectory(Narrow(folder).c_str()));
    const std::wstring fits(259 - folder.size() - 1 - 4, L'p');
    Loaded joined(opal_LoadSupportLibrary(fits.c_str()));
    EXPECT_NE(nullptr, joined.module);
    EXPECT_EQ(stem + L".dll", OnlyCall().name);
    EXPECT_EQ(nullptr, opal_LoadSupportLibrary((fits + L"pp.dll").c_str()));
    EXPECT_TRUE(calls_.empty());
}

// What the runtime writes on the standard error stream during `body`.
template <typename Body>
std::string StandardErrorOf(const std::wstring& file, Body body) {
    std::fflush(stderr);
    const int saved = _dup(2);
    const int capture = _wopen(file.c_str(), _O_CREAT | _O_TRUNC | _O_WRONLY | _O_BINARY, 0600);
    _dup2(capture, 2);
    body();
    std::fflush(stderr);
    _dup2(saved, 2);
    _close(capture);
    _close(saved);
    return opaltest::ReadFileBytes(file);
}

TEST_F(Loading, TheErrorModeIsSetByEveryHandedOverCallAndLeftByRefusedOnes) {
    constexpr UINT kOther = SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX;
    ::SetErrorMode(kOther);
    ASSERT_EQ(kOther, ::GetErrorMode());
    StandardErrorOf(scratch_ / L"stderr.txt", [] {
        EXPECT_EQ(nullptr, opal_LoadLibraryW(nullptr));
        EXPECT_EQ(nullptr, opal_LoadSupportLibrary(nullptr));
        EXPECT_EQ(nullptr, opal_LoadLibraryA(nullptr));
    });
    EXPECT_EQ(nullptr, opal_LoadLibraryW(std::wstring(256, L'x').c_str()));
    EXPECT_EQ(nullptr, opal_LoadSupportLibrary(std::wstring(260, L'x').c_str()));
    EXPECT_EQ(kOther, ::GetErrorMode());

    // Handed over: the mode is SEM_FAILCRITICALERRORS alone, also after a failed load.
    EXPECT_EQ(nullptr, opal_LoadLibraryW(L"loc_no_such_library"));
    EXPECT_EQ(UINT{SEM_FAILCRITICALERRORS}, ::GetErrorMode());
    ::SetErrorMode(kOther);
    Loaded loaded(opal_LoadLibraryW(Probe().c_str()));
    EXPECT_NE(nullptr, loaded.module);
    EXPECT_EQ(UINT{SEM_FAILCRITICALERRORS}, ::GetErrorMode());
}

TEST_F(Loading, ANullNameIsReportedOnTheStandardErrorStream) {
    void* plain = reinterpret_cast<void*>(1);
    void* support = reinterpret_cast<void*>(1);
    void* narrow = reinterpret_cast<void*>(1);
    const std::string written = StandardErrorOf(scratch_ / L"stderr.txt", [&] {
        plain = opal_LoadLibraryW(nullptr);
        support = opal_LoadSupportLibrary(nullptr);
        narrow = opal_LoadLibraryA(nullptr);
    });
    EXPECT_EQ(nullptr, plain);
    EXPECT_EQ(nullptr, support);
    EXPECT_EQ(nullptr, narrow);
    const auto lines = opaltest::Lines(opaltest::Widen(written));
    ASSERT_EQ(3u, lines.size()) << written;
    for (const auto& line : lines) EXPECT_EQ(0u, line.find(L"LoadLibrary called without a filename!: ")) << written;
    EXPECT_TRUE(calls_.empty());
}

// Bytes that the active ANSI code page reads as characters outside ASCII
// and writes back unchanged, with the characters they stand for. The first
// choice (the euro sign and more in Windows-1252) differs from taking each
// byte as the character of its value.
bool ActiveCodePageName(std::string* bytes, std::wstring* wide) {
    const char* const candidates[] = {"\x80\x8c\xe9t", "\xc3\xa9t\xc3\xa9", "\x82\xa0\x82\xa2", "\xb0\xa1"};
    for (const char* candidate : candidates) {
        wchar_t buffer[64] = {};
        if (::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, candidate, -1, buffer, 64) <= 0) continue;
        char back[64] = {};
        BOOL lossy = FALSE;
        ::WideCharToMultiByte(CP_ACP, 0, buffer, -1, back, 64, nullptr, ::GetACP() == CP_UTF8 ? nullptr : &lossy);
        if (lossy || std::string(back) != candidate) continue;
        *bytes = candidate;
        *wide = buffer;
        return true;
    }
    return false;
}

TEST_F(Loading, TheNarrowFormLoadsTheFileOfTheEquivalentWideName) {
    std::string bytes;
    std::wstring characters;
    ASSERT_TRUE(ActiveCodePageName(&bytes, &characters)) << "active code page " << ::GetACP();
    const std::wstring folder = scratch_.path();
    for (wchar_t c : folder) ASSERT_LT(c, 0x80) << "the scratch folder is ASCII";
    const std::wstring wide = folder + L"\\loc_" + characters;
    const std::string narrow = Narrow(folder) + "\\loc_" + bytes;
    Copy(Probe(), wide + L".dll");

    Loaded fromWide(opal_LoadLibraryW(wide.c_str()));
    ASSERT_NE(nullptr, fromWide.module);
    calls_.clear();
    Loaded fromNarrow(opal_LoadLibraryA(narrow.c_str()));
    EXPECT_EQ(fromWide.module, fromNarrow.module);
    const LoaderCall call = OnlyCall();
    EXPECT_EQ(wide + L".dll", call.name);
    EXPECT_TRUE(call.extended);
    EXPECT_TRUE(opaltest::SamePath(wide + L".dll", ModulePath(fromNarrow.module)));
}

// A rooted library's own dependencies are searched in its folder first: a
// dependency of the same name beside this program is not the one taken.
TEST_F(Loading, ARootedLibrarysDependencyIsFoundBesideIt) {
    ASSERT_TRUE(opaltest::FileExists(ExeFolder() + L"\\loc_dependency.dll"));
    Copy(ExeFolder() + L"\\loc_beside\\loc_user.dll", scratch_ / L"loc_user.dll");
    Copy(ExeFolder() + L"\\loc_beside\\loc_dependency.dll", scratch_ / L"loc_dependency.dll");
    using Used = int (*)();
    {
        // The system's standard search takes the copy beside the program.
        Loaded standard(::LoadLibraryW((scratch_ / L"loc_user.dll").c_str()));
        ASSERT_NE(nullptr, standard.module);
        EXPECT_EQ(1, reinterpret_cast<Used>(reinterpret_cast<void*>(::GetProcAddress(standard.module, "UsedDependencyId")))());
    }
    ASSERT_EQ(nullptr, ::GetModuleHandleW(L"loc_dependency.dll"));
    Loaded loaded(opal_LoadLibraryW((scratch_ / L"loc_user").c_str()));
    ASSERT_NE(nullptr, loaded.module);
    EXPECT_EQ(2, reinterpret_cast<Used>(reinterpret_cast<void*>(::GetProcAddress(loaded.module, "UsedDependencyId")))());
    EXPECT_TRUE(opaltest::SamePath(scratch_ / L"loc_dependency.dll",
                                   ModulePath(::GetModuleHandleW(L"loc_dependency.dll"))));
}

}  // namespace
}  // namespace opaltest
