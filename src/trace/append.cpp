// Appending a record to a text file: the bytes the runtime's text mode would
// write, in one write at the end of the file under a lock, so that writers in
// several processes neither overwrite nor tear one another's records.

#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "trace/detail.h"

namespace orvex::trace::detail {
namespace {

// Appenders lock this one byte, far beyond any end of file, around a write.
constexpr DWORD kLockOffsetLow = 0xFFFFFFFF;
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

int ErrnoOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    default:
        return EINVAL;
    }
}

class FileRangeLock {
public:
    explicit FileRangeLock(HANDLE file) : file_(file) {
        OVERLAPPED at{};
        at.Offset = kLockOffsetLow;
        at.OffsetHigh = kLockOffsetHigh;
        locked_ = ::LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at) != FALSE;
    }
    ~FileRangeLock() {
        if (!locked_) return;
        OVERLAPPED at{};
        at.Offset = kLockOffsetLow;
        at.OffsetHigh = kLockOffsetHigh;
        ::UnlockFileEx(file_, 0, 1, 0, &at);
    }
    FileRangeLock(const FileRangeLock&) = delete;
    FileRangeLock& operator=(const FileRangeLock&) = delete;

private:
    HANDLE file_;
    bool locked_ = false;
};

void AppendNarrow(std::string& bytes, char c) {
    if (c == '\n') bytes.push_back('\r');
    bytes.push_back(c);
}

}  // namespace

std::string RecordBytes(const wchar_t* text) {
    std::string bytes;
    AppendNarrow(bytes, '\n');
    if (text == nullptr) return bytes;
    char converted[MB_LEN_MAX];
    for (const wchar_t* p = text; *p != L'\0'; ++p) {
        const int n = std::wctomb(converted, *p);
        if (n <= 0) {
            bytes.push_back('?');
            continue;
        }
        for (int i = 0; i < n; ++i) AppendNarrow(bytes, converted[i]);
    }
    return bytes;
}

int AppendRecord(const wchar_t* path, const wchar_t* text) {
    if (path == nullptr || path[0] == L'\0' || text == nullptr) return EINVAL;
    const std::string bytes = RecordBytes(text);
    opal::ScopedHandle file(::CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return ErrnoOf(::GetLastError());
    FileRangeLock lock(file.get());
    OVERLAPPED atEnd{};
    atEnd.Offset = 0xFFFFFFFF;  // both halves all ones: write at the end of the file
    atEnd.OffsetHigh = 0xFFFFFFFF;
    DWORD written = 0;
    const BOOL ok = ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, &atEnd);
    return ok && written == bytes.size() ? 0 : -1;
}

}  // namespace orvex::trace::detail
