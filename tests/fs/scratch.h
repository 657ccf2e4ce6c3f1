// Real directory trees for the file-system tests, built and inspected with
// Win32 calls only, so that the library is never used to check itself.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fstest {

inline std::wstring Join(const std::wstring& a, const std::wstring& b) {
    if (a.empty()) return b;
    return a.back() == L'\\' ? a + b : a + L'\\' + b;
}

inline DWORD Attributes(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()); }

inline bool IsFile(const std::wstring& path) {
    DWORD a = Attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

inline bool IsDir(const std::wstring& path) {
    DWORD a = Attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

inline bool Exists(const std::wstring& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

inline bool IsLink(const std::wstring& path) {
    DWORD a = Attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Writes a file with the given content, creating or replacing it.
inline void WriteFile(const std::wstring& path, const std::string& content = "x") {
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << "cannot create file";
    DWORD written = 0;
    ::WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    ::CloseHandle(h);
}

inline std::string ReadFile(const std::wstring& path) {
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    std::string content(4096, '\0');
    DWORD read = 0;
    ::ReadFile(h, content.data(), static_cast<DWORD>(content.size()), &read, nullptr);
    ::CloseHandle(h);
    content.resize(read);
    return content;
}

inline void MakeDir(const std::wstring& path) { ASSERT_TRUE(::CreateDirectoryW(path.c_str(), nullptr)); }

// Sets attributes and checks that the file system keeps them, so that a
// test about hidden or read-only entries really has such entries.
inline void SetAttributes(const std::wstring& path, DWORD add) {
    DWORD a = Attributes(path);
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, a);
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), (a & ~FILE_ATTRIBUTE_NORMAL) | add));
    ASSERT_EQ(add, Attributes(path) & add) << "the file system did not keep the attributes";
}

// Removes a tree without ever going through a link: leftovers of a failed
// test must not take anything else with them.
inline void RemoveTree(const std::wstring& path) {
    DWORD a = Attributes(path);
    if (a == INVALID_FILE_ATTRIBUTES) return;
    ::SetFileAttributesW(path.c_str(), a & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    if (!(a & FILE_ATTRIBUTE_DIRECTORY)) {
        ::DeleteFileW(path.c_str());
        return;
    }
    if (!(a & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAW data;
        HANDLE find = ::FindFirstFileW(Join(path, L"*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                std::wstring name = data.cFileName;
                if (name != L"." && name != L"..") RemoveTree(Join(path, name));
            } while (::FindNextFileW(find, &data));
            ::FindClose(find);
        }
    }
    ::RemoveDirectoryW(path.c_str());
}

inline std::wstring TempFolder() {
    wchar_t buffer[MAX_PATH + 1];
    DWORD n = ::GetTempPathW(MAX_PATH + 1, buffer);
    return std::wstring(buffer, n);
}

inline std::wstring ExecutableFolder() {
    wchar_t buffer[MAX_PATH];
    DWORD n = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    std::wstring path(buffer, n);
    return path.substr(0, path.find_last_of(L'\\'));
}

// A new empty directory below `parent`, removed again when it goes.
class ScratchDir {
public:
    explicit ScratchDir(const std::wstring& parent = TempFolder()) {
        static unsigned counter = 0;
        path_ = Join(parent, L"opal-fs-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                 std::to_wstring(++counter));
        RemoveTree(path_);
        ::CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~ScratchDir() { RemoveTree(path_); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::wstring& path() const { return path_; }
    std::wstring operator/(const std::wstring& relative) const { return Join(path_, relative); }

private:
    std::wstring path_;
};

// Sets the current directory for a scope and restores it on every way out.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::wstring& path) {
        wchar_t buffer[MAX_PATH];
        ::GetCurrentDirectoryW(MAX_PATH, buffer);
        saved_ = buffer;
        EXPECT_TRUE(::SetCurrentDirectoryW(path.c_str()));
    }
    ~CurrentDirectory() { ::SetCurrentDirectoryW(saved_.c_str()); }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    std::wstring saved_;
};

// Every entry below a directory (relative names, directories with a final
// backslash), listed by Win32 without going through links.
inline void ListTree(const std::wstring& root, const std::wstring& relative, std::vector<std::wstring>& out) {
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW(Join(Join(root, relative), L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring entry = Join(relative, name);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out.push_back(entry + L"\\");
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) ListTree(root, entry, out);
        } else {
            out.push_back(entry);
        }
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
}

inline std::vector<std::wstring> ListTree(const std::wstring& root) {
    std::vector<std::wstring> out;
    ListTree(root, L"", out);
    return out;
}

}  // namespace fstest
