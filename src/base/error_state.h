// Diagnostics must not change what the caller sees afterwards: a report
// made between a failing call and the caller's GetLastError() or errno would
// otherwise answer for itself. An ErrorStatePreserver puts both back.
#pragma once

#include <windows.h>

#include <cerrno>

namespace opal {

class ErrorStatePreserver {
public:
    ErrorStatePreserver() noexcept : m_LastError(::GetLastError()), m_Errno(errno) {}
    ~ErrorStatePreserver() {
        errno = m_Errno;
        ::SetLastError(m_LastError);
    }
    ErrorStatePreserver(const ErrorStatePreserver&) = delete;
    ErrorStatePreserver& operator=(const ErrorStatePreserver&) = delete;

private:
    DWORD m_LastError;
    int m_Errno;
};

}  // namespace opal
