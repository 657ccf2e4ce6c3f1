// The tracer's formatter: the runtime's wide formatter with the
// invalid-parameter handler swapped around it.

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <mutex>

#include "trace/detail.h"

namespace orvex::trace::detail {
namespace {

// Serialises the swaps of all modules of the process; null when the mutex
// cannot be had, in which case this module's own lock serves.
HANDLE ProcessSwapLock() {
    static const opal::ScopedHandle lock(::CreateMutexW(
        nullptr, FALSE, (L"OrvexTracerInvalidParameter" + std::to_wstring(::GetCurrentProcessId())).c_str()));
    return lock.Get();
}

std::mutex& ModuleSwapLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

void __cdecl IgnoreInvalidParameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned int, std::uintptr_t) {}

InvalidParameterSetter RuntimeInvalidParameterSetter() {
#if defined(_UCRT)
    return &::_set_invalid_parameter_handler;
#else
    // Linked against msvcrt.dll, _set_invalid_parameter_handler is a stand-in
    // of the import library that msvcrt.dll's functions never consult. The
    // real one, where the runtime has it, belongs to the module that holds
    // the formatter.
    using Formatter = int(__cdecl*)(wchar_t*, std::size_t, std::size_t, const wchar_t*, va_list);
    static const InvalidParameterSetter setter = [] {
        const Formatter kFormatter = &::_vsnwprintf_s;
        HMODULE runtime = nullptr;
        if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                  reinterpret_cast<LPCWSTR>(kFormatter), &runtime))
            return InvalidParameterSetter{};
        return reinterpret_cast<InvalidParameterSetter>(
            reinterpret_cast<void*>(::GetProcAddress(runtime, "_set_invalid_parameter_handler")));
    }();
    return setter;
#endif
}

IgnoreInvalidParameterScope::IgnoreInvalidParameterScope(InvalidParameterSetter setter) : m_Setter(setter) {
    if (m_Setter == nullptr) return;
    m_Lock = ProcessSwapLock();
    if (m_Lock != nullptr) {
        const DWORD wait = ::WaitForSingleObject(m_Lock, INFINITE);
        if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) m_Lock = nullptr;
    }
    if (m_Lock == nullptr) {
        ModuleSwapLock().lock();
        m_LocalLock = true;
    }
    m_Previous = m_Setter(&IgnoreInvalidParameter);
}

IgnoreInvalidParameterScope::~IgnoreInvalidParameterScope() {
    if (m_Setter == nullptr) return;
    m_Setter(m_Previous);
    if (m_LocalLock)
        ModuleSwapLock().unlock();
    else
        ::ReleaseMutex(m_Lock);
}

void FormatText(wchar_t* dest, std::size_t units, const wchar_t* format, va_list args) {
    if (dest == nullptr || units == 0) return;
    dest[0] = L'\0';
    if (format == nullptr) return;
    const int savedErrno = errno;
    int written = 0;
    {
        IgnoreInvalidParameterScope ignore;
        errno = 0;
        written = ::_vsnwprintf_s(dest, units, _TRUNCATE, format, args);
    }
    // A cut result answers -1 too but leaves errno alone; a rejected format
    // sets EINVAL and may leave the text before the fault: drop it.
    if (written < 0 && errno == EINVAL) dest[0] = L'\0';
    dest[units - 1] = L'\0';
    errno = savedErrno;
}

std::wstring FormatMessageText(const wchar_t* format, va_list args) {
    wchar_t message[kMessageUnits];
    FormatText(message, kMessageUnits, format, args);
    return message;
}

}  // namespace orvex::trace::detail
