// A caller module built only from the installed header and import library:
// it uses the class across the module boundary (virtual table, type
// information, standard strings) and catches the constructor's exception.

#include <windows.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include <opal/temp_file_manager.h>

#include "support/test_kit.h"

using orvex::pal::OrvexTempFileManager;

namespace {

// A temporary folder of the process's own: see UsePrivateTempFolder.
const bool kPrivateTempFolder = opaltest::UsePrivateTempFolder(L"opal-consumer-tests");

// Strips the trailing backslash that GetTempPathW puts on its answer, so a caller can append a
// separator and a name.
std::wstring TempFolder() {
    wchar_t buffer[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, buffer);
    std::wstring path = buffer;
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    return path;
}

// Keeps an empty file on disk for the life of the object; the process id in its name keeps
// parallel runs apart.
class FileOnDisk {
public:
    FileOnDisk() : path_(TempFolder() + L"\\opal-consumer-" + std::to_wstring(::GetCurrentProcessId())) {
        // CREATE_ALWAYS also accepts a leftover of the same name. The handle shares nothing, so it
        // must be closed at once or the destructor's deletion would fail.
        HANDLE file = ::CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    }
    ~FileOnDisk() { ::DeleteFileW(path_.c_str()); }
    const std::wstring& path() const { return path_; }

private:
    std::wstring path_;
};

TEST(Consumer, CatchesTheConstructorsExceptionWithItsMessage) {
    FileOnDisk file;
    // The folder would be an existing file, or below one.
    for (const std::wstring& subFolder : {file.path(), file.path() + L"\\below"}) {
        // Without this flag, a constructor that throws nothing would pass unnoticed.
        bool caught = false;
        try {
            OrvexTempFileManager manager(subFolder.c_str());
        } catch (const std::exception& e) {
            caught = true;
            EXPECT_STREQ("Unable to get temp directory.", e.what());
        }
        EXPECT_TRUE(caught);
    }
    // The handler above takes any std::exception; this pins the type to std::runtime_error.
    EXPECT_THROW(OrvexTempFileManager(file.path().c_str()), std::runtime_error);
}

// Declaring one GetTempFile hides the inherited overloads, so the using-declaration keeps the
// buffer form callable on this type.
struct Derived : OrvexTempFileManager {
    using OrvexTempFileManager::GetTempFile;
    std::wstring GetTempFile(const wchar_t*) override { return L"from the caller"; }
};

TEST(Consumer, UsesTheClassAcrossTheModuleBoundary) {
    OrvexTempFileManager manager(L"consumer");
    const std::wstring folder = manager.GetTempDirectory();
    EXPECT_NE(std::wstring::npos, folder.find(L"\\OrvexSoft\\pid_" + std::to_wstring(::GetCurrentProcessId())));
    const std::wstring file = manager.GetTempFile(L"con");
    EXPECT_EQ(folder, file.substr(0, file.find_last_of(L'\\')));

    Derived derived;
    OrvexTempFileManager* base = &derived;
    EXPECT_NE(nullptr, dynamic_cast<Derived*>(base));
    EXPECT_EQ(typeid(Derived), typeid(*base));
    wchar_t buffer[64] = {};
    // The buffer form reaches the override through the virtual table: its 15 characters and the
    // terminator fit in 64, hence the answer 1.
    EXPECT_EQ(1, base->GetTempFile(64, buffer, L"x"));
    EXPECT_STREQ(L"from the caller", buffer);

    // The copy names the same folder, so deleting through it also removes the folder that manager
    // reported.
    OrvexTempFileManager copy = manager;
    EXPECT_EQ(1, copy.DeleteContentTempDirectory());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(folder.c_str()));
}

}  // namespace
