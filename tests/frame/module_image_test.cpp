// The built OPal.dll as the loader sees it: an image for the process's own
// machine (PE32 for x86, PE32+ for x64), whose export table holds exactly
// the interface's names, the same on both targets, and which imports only
// system DLLs and the GCC runtime DLLs of its target that sit beside it.

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "opal/opal.h"

namespace {

// The interface, by family.
const char* const kExpectedExports[] = {
    // System services
    "opal_ZeroMemory", "opal_CopyMemory", "opal_MoveMemory", "opal_StrLenA", "opal_StrLenW",
    "opal_GetTickCount", "opal_GetCurrentThreadId", "opal_OutputDebugStringA", "opal_OutputDebugStringW",
    "opal_Path_GetExecutablePath", "opal_GetVersion", "opal_GetVersionString",
    // Paths
    "opal_Path_Combine", "opal_Path_ChangeExtension", "opal_Path_GetExtension", "opal_Path_GetFileName",
    "opal_Path_GetFileNameWithoutExtension", "opal_Path_GetDirectoryName", "opal_Path_GetFullPath",
    "opal_Path_IsRooted", "opal_Path_IsValid", "opal_Path_RelativeTo", "opal_Path_DirectorySeparatorChar",
    "opal_Path_DirectorySeparatorChar_ToString", "opal_PathAddBackslash", "opal_PathRemoveBackslash",
    "opal_PathQuoteSpaces", "opal_PathCompactPath",
    // Files and directories, traversal and delete
    "opal_File_Exists", "opal_File_Delete", "opal_File_Move", "opal_Directory_Exists",
    "opal_Directory_CreateDirectory", "opal_Directory_GetCurrentDirectory", "opal_Directory_GetHomeDirectory",
    "opal_Directory_Traverse", "opal_Directory_Delete",
    // Support directories
    "opal_Directory_GetSupportDirectory", "opal_Directory_GetSupportResourcesDirectory",
    "opal_Directory_GetCMapDirectory", "opal_Directory_GetColorProfileDirectory", "opal_Directory_GetFontDirectory",
    "opal_Directory_SetSupportDirectory", "opal_Directory_SetCMapDirectory",
    "opal_Directory_SetColorProfileDirectory", "opal_Directory_SetFontDirectory",
    // Library loading
    "opal_LoadLibraryW", "opal_LoadLibraryA", "opal_LoadSupportLibrary",
    // Tracer
    "opal_GetTracerMemBlock",
    // Embedded resources (class interface): orvex::pal::CResourceDataLoader, no virtual members, so no
    // deleting destructor, virtual table or type information; the copy constructor is trivial and inline.
    "_ZN5orvex3pal19CResourceDataLoaderC1EPKwS3_", "_ZN5orvex3pal19CResourceDataLoaderC2EPKwS3_",
    "_ZN5orvex3pal19CResourceDataLoaderD1Ev", "_ZN5orvex3pal19CResourceDataLoaderD2Ev",
    "_ZN5orvex3pal19CResourceDataLoaderaSERKS1_", "_ZNK5orvex3pal19CResourceDataLoader7GetDataEv",
    "_ZNK5orvex3pal19CResourceDataLoader7GetSizeEv",
    // Temporary files (class interface): orvex::pal::OrvexTempFileManager in the GCC ABI. Constructors
    // come as complete and base object forms (C1, C2), the destructor also as the deleting form (D0);
    // the virtual table and the type information let a caller module derive from the class.
    "_ZN5orvex3pal20OrvexTempFileManagerC1EPKw", "_ZN5orvex3pal20OrvexTempFileManagerC2EPKw",
    "_ZN5orvex3pal20OrvexTempFileManagerC1ERKS1_", "_ZN5orvex3pal20OrvexTempFileManagerC2ERKS1_",
    "_ZN5orvex3pal20OrvexTempFileManagerD0Ev", "_ZN5orvex3pal20OrvexTempFileManagerD1Ev",
    "_ZN5orvex3pal20OrvexTempFileManagerD2Ev", "_ZN5orvex3pal20OrvexTempFileManageraSERKS1_",
    "_ZN5orvex3pal20OrvexTempFileManager26DeleteContentTempDirectoryEv",
    "_ZN5orvex3pal20OrvexTempFileManager16GetTempDirectoryEjPw",
    "_ZN5orvex3pal20OrvexTempFileManager16GetTempDirectoryB5cxx11Ev",
    "_ZN5orvex3pal20OrvexTempFileManager11GetTempFileEjPwPKw",
    "_ZN5orvex3pal20OrvexTempFileManager11GetTempFileB5cxx11EPKw",
    "_ZN5orvex3pal20OrvexTempFileManager19SetTempFolderPrefixEPKw",
    "_ZN5orvex3pal20OrvexTempFileManager7CleanUpEPKw", "_ZN5orvex3pal20OrvexTempFileManager8m_PrefixB5cxx11E",
    "_ZN5orvex3pal20OrvexTempFileManager13m_CleanUpDoneE", "_ZTVN5orvex3pal20OrvexTempFileManagerE",
    "_ZTIN5orvex3pal20OrvexTempFileManagerE",
    // Text encodings (class interface): the free functions of orvex::pal.
    "_ZN5orvex3pal6ToUTF8ERKNSt7__cxx1112basic_stringIwSt11char_traitsIwESaIwEEE",
    "_ZN5orvex3pal6ToUTF8B5cxx11EPKw",
    "_ZN5orvex3pal6ToMBCSERKNSt7__cxx1112basic_stringIwSt11char_traitsIwESaIwEEEj",
    "_ZN5orvex3pal6ToMBCSB5cxx11EPKwj",
    "_ZN5orvex3pal6ToUCS2ERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEj",
    "_ZN5orvex3pal6ToUCS2B5cxx11EPKcj",
    "_ZN5orvex3pal17GetActiveCodePageEv", "_ZN5orvex3pal8IsWAlphaEi",
    // Identifiers (class interface): the free functions of orvex::platform.
    "_ZN5orvex8platform9CreateUIDEPh", "_ZN5orvex8platform19CreateUniqueStringAB5cxx11Ev",
    "_ZN5orvex8platform19CreateUniqueStringWB5cxx11Ev",
    // Date and time, digests, alerts
    "opal_GetSystemTime", "opal_PdfTime2LocalTime", "opal_DoMD5", "opal_Alert",
};

// The unwinder's DLL is the DWARF one on x86, the SEH one on x64.
#if defined(_WIN64)
const char* const kRuntimeDlls[] = {"libgcc_s_seh-1.dll", "libstdc++-6.dll", "libwinpthread-1.dll"};
const WORD kMachine = IMAGE_FILE_MACHINE_AMD64;
const WORD kMagic = IMAGE_NT_OPTIONAL_HDR64_MAGIC;
#else
const char* const kRuntimeDlls[] = {"libgcc_s_dw2-1.dll", "libstdc++-6.dll", "libwinpthread-1.dll"};
const WORD kMachine = IMAGE_FILE_MACHINE_I386;
const WORD kMagic = IMAGE_NT_OPTIONAL_HDR32_MAGIC;
#endif

// The lambda takes unsigned char because tolower is undefined for negative values other than EOF,
// which a plain char above 127 would give.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
    return s;
}

// Cuts before the last separator of either kind, so "Z:\out\OPal.dll" gives "Z:\out" without a
// trailing backslash. GetSystemDirectoryW writes its path the same way, which lets the two be
// compared as text. A path without a separator comes back whole.
std::wstring Folder(const std::wstring& path) { return path.substr(0, path.find_last_of(L"\\/")); }

// The returned length excludes the terminator and is 0 on failure, which gives an empty string. A
// null module names the host program, so callers that mean a DLL have to check the handle first.
std::wstring ModulePath(HMODULE module) {
    wchar_t buffer[MAX_PATH];
    DWORD n = GetModuleFileNameW(module, buffer, MAX_PATH);
    return std::wstring(buffer, n);
}

// Returns the raw bytes, or an empty string if the file cannot be opened. This function hides the
// Windows call of the same name, so the loop has to write ::ReadFile to reach it.
std::string ReadFile(const std::wstring& path) {
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    // The file is gathered in pieces of up to 65536 bytes. At the end of the file the call
    // succeeds with a count of 0, so the loop tests both the result and the count. Appending by
    // count keeps zero bytes inside the data.
    char chunk[65536];
    DWORD read = 0;
    while (::ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0) bytes.append(chunk, read);
    CloseHandle(file);
    return bytes;
}

class ModuleImage : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = reinterpret_cast<const BYTE*>(GetModuleHandleW(L"OPal.dll"));
        ASSERT_NE(nullptr, base_);
        auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base_);
        nt_ = reinterpret_cast<const IMAGE_NT_HEADERS*>(base_ + dos->e_lfanew);
        ASSERT_EQ(IMAGE_NT_SIGNATURE, nt_->Signature);
    }
    template <typename T>
    const T* At(DWORD rva) const { return reinterpret_cast<const T*>(base_ + rva); }
    const IMAGE_DATA_DIRECTORY& Directory(int index) const { return nt_->OptionalHeader.DataDirectory[index]; }

    const BYTE* base_ = nullptr;
    const IMAGE_NT_HEADERS* nt_ = nullptr;
};

TEST_F(ModuleImage, IsAnImageForTheProcesssMachine) {
    EXPECT_EQ(kMachine, nt_->FileHeader.Machine);
    EXPECT_EQ(kMagic, nt_->OptionalHeader.Magic);
    EXPECT_EQ(sizeof(void*) == 8, nt_->OptionalHeader.ImageBase > 0xFFFFFFFFull) << "preferred base above 4 GB on x64";
}

TEST_F(ModuleImage, ExportsExactlyTheInterfaceUnderItsModuleName) {
    // The directory's Name field is itself a relative address, so reaching the text takes a second
    // At.
    auto exports = At<IMAGE_EXPORT_DIRECTORY>(Directory(IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress);
    EXPECT_STREQ("OPal.dll", At<char>(exports->Name));

    std::set<std::string> actual;
    // AddressOfNames leads to an array of relative addresses, one for each name, so each element
    // needs its own At.
    auto names = At<DWORD>(exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) actual.insert(At<char>(names[i]));
    // An export reachable only by ordinal takes a function slot but adds no name, so the two
    // counts would differ.
    EXPECT_EQ(exports->NumberOfFunctions, exports->NumberOfNames) << "exports without a name";

    // Sets keep both sides sorted in the same order, which set_difference requires. The table
    // above can thus stay grouped by family.
    std::set<std::string> expected(std::begin(kExpectedExports), std::end(kExpectedExports));
    std::vector<std::string> extra, missing;
    std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(),
                        std::back_inserter(missing));
    // ADD_FAILURE does not stop the test, so one run lists every difference in both directions.
    for (const auto& name : extra) ADD_FAILURE() << "exported but not in the interface: " << name;
    for (const auto& name : missing) ADD_FAILURE() << "in the interface but not exported: " << name;
}

TEST_F(ModuleImage, ImportsOnlySystemDllsAndTheRuntimeBesideIt) {
    wchar_t system[MAX_PATH];
    UINT n = GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring systemDir(system, n);
    // A module handle is the load address of the module, so base_ can be cast back to one.
    const std::wstring ownDir = Folder(ModulePath(reinterpret_cast<HMODULE>(const_cast<BYTE*>(base_))));

    // The descriptors have no stored count; an entry whose Name is 0 ends the array.
    auto import = At<IMAGE_IMPORT_DESCRIPTOR>(Directory(IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress);
    // The count makes the test fail on an empty import table, where the loop would check nothing.
    int count = 0;
    for (; import->Name != 0; ++import, ++count) {
        const std::string name = At<char>(import->Name);
        // The loader has already mapped each import of a loaded DLL, so a bare name is enough to
        // find it. The assertion must be fatal: with a null handle, ModulePath would give the path
        // of the test program instead.
        HMODULE loaded = GetModuleHandleA(name.c_str());
        ASSERT_NE(nullptr, loaded) << name;
        const std::wstring dir = Folder(ModulePath(loaded));
        const bool runtime = std::any_of(std::begin(kRuntimeDlls), std::end(kRuntimeDlls),
                                         [&](const char* r) { return Lower(name) == Lower(r); });
        if (runtime)
            EXPECT_EQ(0, _wcsicmp(ownDir.c_str(), dir.c_str())) << name << " is not loaded from beside OPal.dll";
        else
            EXPECT_EQ(0, _wcsicmp(systemDir.c_str(), dir.c_str())) << name << " is not a system DLL";
    }
    EXPECT_GT(count, 0);
}

// Loading the library maps no DLL that only some operations need (they are
// bound at their first call) and no debug information (it is kept in
// OPal.dll.debug).
TEST_F(ModuleImage, LoadsNoDllOnlySomeOperationsNeedAndNoDebugInformation) {
    // Entries must be in lower case, because the import name is lowered before the comparison and
    // a mixed-case entry would never match. EXPECT_NE compares text here, since one side is a
    // std::string.
    const char* const kBoundAtFirstCall[] = {"ole32.dll",  "oleaut32.dll", "shell32.dll", "user32.dll",
                                             "gdi32.dll",  "version.dll",  "rpcrt4.dll",  "shlwapi.dll",
                                             "shcore.dll", "advapi32.dll", "sechost.dll"};
    auto import = At<IMAGE_IMPORT_DESCRIPTOR>(Directory(IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress);
    for (; import->Name != 0; ++import) {
        const std::string name = Lower(At<char>(import->Name));
        for (const char* lazy : kBoundAtFirstCall) EXPECT_NE(lazy, name) << "imported at load";
    }
    // Long section names (".debug_info") stand in the file's string table,
    // after the symbols; the headers hold "/offset".
    const std::string file = ReadFile(ModulePath(reinterpret_cast<HMODULE>(const_cast<BYTE*>(base_))));
    // A COFF symbol record takes 18 bytes, and the string table follows the last one. With the
    // symbols at 4096 and 10 records it starts at 4096 + 180 = 4276, and a section named "/4" has
    // its full name at 4280. These are file offsets, which is why the file is read from disk.
    const std::size_t strings =
        nt_->FileHeader.PointerToSymbolTable + std::size_t{nt_->FileHeader.NumberOfSymbols} * 18;
    auto section = IMAGE_FIRST_SECTION(nt_);
    for (WORD i = 0; i < nt_->FileHeader.NumberOfSections; ++i, ++section) {
        // A name that fills all eight bytes has no terminator, so the length is bounded by
        // strnlen.
        std::string name(reinterpret_cast<const char*>(section->Name),
                         strnlen(reinterpret_cast<const char*>(section->Name), IMAGE_SIZEOF_SHORT_NAME));
        // A symbol table pointer of 0 means there is no string table to look in, and the short
        // name is used as it stands.
        if (!name.empty() && name[0] == '/' && nt_->FileHeader.PointerToSymbolTable != 0) {
            const std::size_t at = strings + std::strtoul(name.c_str() + 1, nullptr, 10);
            // The bounds test keeps the lookup inside the bytes read. A name that runs to the last
            // byte still ends, because c_str() adds a terminator.
            name = at < file.size() ? std::string(file.c_str() + at) : std::string();
        }
        // Searching backwards from position 0 can only match at the start: the result is 0 for a
        // name with this prefix and npos otherwise.
        EXPECT_NE(0u, name.rfind(".debug_", 0)) << "debug information is mapped with the library: " << name;
    }
}

// Looks for the files on disk, not for loaded modules, so it also covers a runtime DLL that
// OPal.dll does not import directly.
TEST(RuntimeDlls, AllThreeSitBesideTheLibrary) {
    const std::wstring ownDir = Folder(ModulePath(GetModuleHandleW(L"OPal.dll")));
    for (const char* dll : kRuntimeDlls) {
        // Building the wide string from a char range widens each character by itself, which is
        // correct for these ASCII names.
        std::wstring path = ownDir + L"\\" + std::wstring(dll, dll + strlen(dll));
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str())) << dll;
    }
}

}  // namespace
