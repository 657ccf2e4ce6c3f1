// Appending a record to a text file: the bytes the runtime's text mode would
// write, in one write at the end of the file under a lock, so that writers in
// several processes neither overwrite nor tear one another's records.

#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <string_view>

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

// Takes the appenders' lock on the file, waiting for it. There is no
// unlock: closing the handle releases the lock.
void LockForAppend(HANDLE file) {
    OVERLAPPED at{};
    at.Offset = kLockOffsetLow;
    at.OffsetHigh = kLockOffsetHigh;
    ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at);
}

}  // namespace

std::string RecordBytes(const wchar_t* text) {
    // Text mode stores each line feed as CR LF.
    std::string bytes = "\r\n";
    if (text == nullptr) return bytes;
    const std::size_t length = std::wcslen(text);
    // Every code page the runtime's locale can name keeps ASCII as it is, one
    // byte a character and two for a line feed: the text up to its first
    // other character is written in place, the rest through the locale.
    bytes.resize(2 + 2 * length);
    char* out = &bytes[2];
    const wchar_t* at = text;
    for (; *at != L'\0' && *at < 0x80; ++at) {
        if (*at == L'\n') *out++ = '\r';
        *out++ = static_cast<char>(*at);
    }
    bytes.resize(static_cast<std::size_t>(out - bytes.data()));
    for (; *at != L'\0'; ++at) {
        const wchar_t c = *at;
        if (c == L'\n')
            bytes.append("\r\n");
        else if (c < 0x80)
            bytes.push_back(static_cast<char>(c));
        else
            bytes.append(opal::text::LocaleBytes(std::wstring_view(at, 1)));
    }
    return bytes;
}

int AppendRecord(const wchar_t* path, const wchar_t* text) {
    if (path == nullptr || path[0] == L'\0' || text == nullptr) return EINVAL;
    const std::string bytes = RecordBytes(text);
    // One write takes a 32-bit count: a larger record (x64 only) is refused
    // whole rather than cut.
    if (bytes.size() > MAXDWORD) return EFBIG;
    // Append access without write access: every write goes to the end of
    // the file, whatever another writer did since the open. Read access is
    // what the system asks of a handle to lock it.
    opal::ScopedHandle file(::CreateFileW(path, FILE_READ_DATA | FILE_APPEND_DATA,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return ErrnoOf(::GetLastError());
    LockForAppend(file.Get());  // held until the handle closes
    DWORD written = 0;
    const BOOL ok = ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    return ok && written == bytes.size() ? 0 : -1;
}

}  // namespace orvex::trace::detail
