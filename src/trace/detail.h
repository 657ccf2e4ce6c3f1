// Pieces the tracer's sources share: the registry key, the text fields of
// the block, the guarded formatter and the log appender.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <string>

#include "base/error_state.h"
#include "base/registry.h"
#include "base/scoped.h"
#include "opal/tracer.h"

namespace orvex::trace::detail {

// ---- Registry: HKEY_CURRENT_USER\Software\OrvexSoft ----------------------

opal::ScopedRegKey OpenTracerKey(REGSAM access);
// A text value of the tracer's key, opened for all access as the key is
// everywhere.
std::wstring ReadTracerText(const std::wstring& name, std::size_t units);
// Opens the key, creating it when it cannot be opened.
opal::ScopedRegKey OpenOrCreateTracerKey();

// The stem of the registry values "<name>_Log" and "<name>_pid" for an
// executable's path: its file name without extension, as shlwapi's
// PathFindFileNameW and PathRemoveExtensionW make it.
std::wstring ExecutableNameOf(const std::wstring& path);

// ---- Text fields of the block -------------------------------------------

// Copies a text of `length` characters into a field and zeroes its tail;
// the caller has checked that it fits.
template <std::size_t N>
void StoreField(wchar_t (&field)[N], const wchar_t* text, std::size_t length) {
    for (std::size_t i = 0; i < N; ++i) field[i] = i < length ? text[i] : L'\0';
}

// The text of a field as it stands now, each unit read once; a field with no
// terminator (written by somebody else) is the empty text.
template <std::size_t N>
std::wstring FieldText(const wchar_t (&field)[N]) {
    const volatile wchar_t* units = field;
    wchar_t copy[N];
    for (std::size_t i = 0; i < N; ++i) {
        copy[i] = units[i];
        if (copy[i] == L'\0') return std::wstring(copy, i);
    }
    return std::wstring();
}

// Copies a field as it stands now into dest, each unit read once; false
// when it is empty or has no terminator (dest then holds the empty text).
template <std::size_t N>
bool CopyField(const wchar_t (&field)[N], wchar_t (&dest)[N]) {
    const volatile wchar_t* units = field;
    for (std::size_t i = 0; i < N; ++i) {
        dest[i] = units[i];
        if (dest[i] == L'\0') return i != 0;
    }
    dest[0] = L'\0';
    return false;
}

template <std::size_t N>
bool FieldIsEmpty(const wchar_t (&field)[N]) {
    return *static_cast<const volatile wchar_t*>(&field[0]) == L'\0';
}

inline std::int32_t ReadInt(const std::int32_t& value) { return *static_cast<const volatile std::int32_t*>(&value); }

// ---- Formatting -----------------------------------------------------------

// The runtime's invalid-parameter handler while a tracer formats: ignores
// the call, so the failing function returns its error.
void __cdecl IgnoreInvalidParameter(const wchar_t* expression, const wchar_t* function, const wchar_t* file,
                                    unsigned int line, std::uintptr_t reserved);

using InvalidParameterSetter = _invalid_parameter_handler(__cdecl*)(_invalid_parameter_handler);

// The runtime's own handler setter, or null when the runtime has none (the
// msvcrt.dll of Wine and of old Windows returns from a rejected argument
// without a handler).
InvalidParameterSetter RuntimeInvalidParameterSetter();

// Installs IgnoreInvalidParameter for its lifetime. The handler is
// process-wide and every module carrying the tracer swaps it, so the swaps
// are serialised by a mutex named after the process: however writers of any
// module overlap, the handler in force once none runs is the one installed
// before the first began.
class IgnoreInvalidParameterScope {
public:
    explicit IgnoreInvalidParameterScope(InvalidParameterSetter setter = RuntimeInvalidParameterSetter());
    ~IgnoreInvalidParameterScope();
    IgnoreInvalidParameterScope(const IgnoreInvalidParameterScope&) = delete;
    IgnoreInvalidParameterScope& operator=(const IgnoreInvalidParameterScope&) = delete;

private:
    InvalidParameterSetter m_Setter;
    _invalid_parameter_handler m_Previous = nullptr;
    HANDLE m_Lock = nullptr;
    bool m_LocalLock = false;
};

// Formats into `dest` of `units` units (a zeroed buffer is not needed): the
// result is cut at units - 1; a format the runtime rejects leaves the empty
// text. Keeps the caller's errno.
void FormatText(wchar_t* dest, std::size_t units, const wchar_t* format, va_list args);
// A message formatted as FormatText does into kMessageUnits units: at most
// 4095 characters.
std::wstring FormatMessageText(const wchar_t* format, va_list args);

// ---- Writing records ------------------------------------------------------

// The 16 characters of TimeStamp() appended to a record.
void AppendTimeStamp(std::wstring& record);

// What a formatted writer makes of its message: appends the whole record.
using RecordBuilder = void (*)(std::wstring& record, const wchar_t* message, std::size_t length);

// The one path of the formatted log writers: nothing is formatted unless the
// level passes; the message is formatted, built into its record, and the
// level and the log file are tested again before the record is handed to
// WriteLog, since another module may change the block meanwhile.
void WriteFormattedRecord(const Tracer* tracer, std::int32_t level, const wchar_t* format, va_list args,
                          RecordBuilder build);

// ---- Appending records ----------------------------------------------------

// A record as the runtime's text mode writes it: a line break, then the
// text, converted under the runtime's current locale with each line feed
// stored as CR LF. A character the locale cannot represent becomes '?'.
std::string RecordBytes(const wchar_t* text);

// Appends one record to the file (created when missing; its folder is not)
// in one write at the end of the file, under an exclusive lock of a byte far
// beyond it, so that records of several processes never overwrite or tear
// one another. 0 when written, a runtime error number when the file cannot
// be opened, -1 when the write fails.
int AppendRecord(const wchar_t* path, const wchar_t* text);

}  // namespace orvex::trace::detail
