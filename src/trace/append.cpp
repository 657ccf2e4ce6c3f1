// Appending a record to a text file: the bytes the runtime's text mode would
// write, in one write at the end of the file under a lock, so that writers in
// several processes neither overwrite nor tear one another's records.

#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "base/text.h"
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
    explicit FileRangeLock(HANDLE file) : m_File(file) {
        OVERLAPPED at{};
        at.Offset = kLockOffsetLow;
        at.OffsetHigh = kLockOffsetHigh;
        m_Locked = ::LockFileEx(m_File, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at) != FALSE;
    }
    ~FileRangeLock() {
        if (!m_Locked) return;
        OVERLAPPED at{};
        at.Offset = kLockOffsetLow;
        at.OffsetHigh = kLockOffsetHigh;
        ::UnlockFileEx(m_File, 0, 1, 0, &at);
    }
    FileRangeLock(const FileRangeLock&) = delete;
    FileRangeLock& operator=(const FileRangeLock&) = delete;

private:
    HANDLE m_File;
    bool m_Locked = false;
};

}  // namespace

std::string RecordBytes(const wchar_t* text) {
    // Text mode stores each line feed as CR LF.
    std::string bytes = "\r\n";
    if (text == nullptr) return bytes;
    for (char c : opal::text::LocaleBytes(text)) {
        if (c == '\n') bytes.push_back('\r');
        bytes.push_back(c);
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
