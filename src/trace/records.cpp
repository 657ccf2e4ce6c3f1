// Structured records: scope traces, duration watches, exception records and
// file blocks.

#include <windows.h>

#include <climits>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <new>

#include "base/process.h"
#include "trace/detail.h"

namespace orvex::trace {
namespace {

// "< %ls>" and "</%ls>" must fit a message: tags of up to 4092 characters.
constexpr std::size_t kLongestTag = kMessageUnits - 4;

std::wstring Duration(std::uint32_t start) {
    const std::uint32_t elapsed = ::GetTickCount() - start;
    return std::to_wstring(static_cast<std::int32_t>(elapsed));
}

}  // namespace

// ---- ScopeTrace -------------------------------------------------------------

struct ScopeTrace::Opened {
    std::wstring m_Name;
    std::uint32_t m_Start = 0;
};

ScopeTrace::Opened* ScopeTrace::Open(const wchar_t* format, ...) {
    const Tracer& tracer = ModuleTracer();
    const opal::ErrorStatePreserver keepCallersErrors;
    wchar_t name[kTextUnits * 2];  // 519 units and the terminator
    va_list args;
    va_start(args, format);
    detail::FormatText(name, kTextUnits * 2, format, args);
    va_end(args);
    std::unique_ptr<Opened> opened(new Opened{name, ::GetTickCount()});
    std::wstring record;
    record.reserve(opened->m_Name.size() + 24);
    detail::AppendTimeStamp(record);
    record.append(L"< ").append(opened->m_Name).append(L" >");
    const TracerSettings* block = tracer.GetBlock();
    if (block != nullptr && !detail::FieldIsEmpty(block->LogFile) && tracer.IsLevelOn(m_ClassLevel))
        tracer.WriteLog(record.c_str());
    return opened.release();
}

void ScopeTrace::Close(Opened* scope) noexcept {
    const std::unique_ptr<Opened> opened(scope);
    // A destructor's work: a record that cannot be built is lost, nothing
    // more.
    try {
        const Tracer& tracer = ModuleTracer();
        if (!tracer.IsLevelOn(m_ClassLevel)) return;
        const opal::ErrorStatePreserver keepCallersErrors;
        // A scope that began while its level was off took no start time and
        // has no name.
        const std::wstring duration = opened ? Duration(opened->m_Start) : std::wstring(L"0");
        const std::wstring& name = opened ? opened->m_Name : std::wstring();
        std::wstring record;
        record.reserve(name.size() + duration.size() + 40);
        detail::AppendTimeStamp(record);
        record.append(L"</").append(name).append(L"  duration=").append(duration).append(L" ms>");
        const TracerSettings* block = tracer.GetBlock();
        if (block != nullptr && !detail::FieldIsEmpty(block->LogFile) && tracer.IsLevelOn(m_ClassLevel))
            tracer.WriteLog(record.c_str());
    } catch (...) {
    }
}

// ---- DurationWatch ------------------------------------------------------------

struct DurationWatch::Armed {
    std::wstring m_Name;
    std::uint32_t m_Start = 0;
    std::int32_t m_Threshold = 0;
};

DurationWatch::Armed* DurationWatch::Arm(const wchar_t* name, std::size_t length, std::int32_t thresholdMs) {
    return new Armed{std::wstring(name, length), ::GetTickCount(), thresholdMs};
}

void DurationWatch::Finish(Armed* watch) noexcept {
    const std::unique_ptr<Armed> armed(watch);
    try {
        if (!ModuleTracer().IsLevelOn(m_ClassLevel)) return;
        const std::uint32_t elapsed = ::GetTickCount() - armed->m_Start;
        if (static_cast<std::int32_t>(elapsed) < armed->m_Threshold) return;
        const opal::ErrorStatePreserver keepCallersErrors;
        const std::wstring duration = std::to_wstring(static_cast<std::int32_t>(elapsed));
        std::wstring record;
        record.reserve(armed->m_Name.size() + duration.size() + 48);
        detail::AppendTimeStamp(record);
        record.append(L"[ *** ").append(armed->m_Name).append(L"  duration=").append(duration).append(L" ms *** ]");
        ModuleTracer().WriteLogAt(record.c_str(), m_ClassLevel);
    } catch (...) {
    }
}

// ---- Exception records ------------------------------------------------------

namespace {
void ExceptionRecord(std::wstring& record, const wchar_t* message, std::size_t length) {
    detail::AppendTimeStamp(record);
    record.append(L"<exception exe=\"").append(opal::process::ExecutablePath()).append(L"\">");
    record.append(message, length).append(L"</exception>");
}
}  // namespace

namespace detail {
void WriteExceptionOn(Tracer* tracer, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    WriteFormattedRecord(tracer, kError, format, args, ExceptionRecord);
    va_end(args);
}
}  // namespace detail

// ---- File blocks --------------------------------------------------------------

void Tracer::WriteFileBlock(const wchar_t* tag, const wchar_t* path, std::int32_t level) const {
    const TracerSettings* block = m_Block;
    if (tag == nullptr || path == nullptr || block == nullptr || detail::ReadInt(block->Level) == 0) return;
    if (!IsLevelOn(level)) return;  // no line of the block could pass
    const opal::ErrorStatePreserver keepCallersErrors;
    const std::size_t tagLength = std::wcslen(tag);
    if (tagLength > kLongestTag) return;  // its tag lines would not fit a message
    const std::wstring tagText(tag, tagLength);
    WriteLogAt((L"< " + tagText + L">").c_str(), level);

    opal::ScopedFile file;
    if (::_wfopen_s(file.Receive(), path, L"r") == 0 && file) {
        // The longest possible line: one unit per byte of the file and the
        // terminator. A file whose size cannot be had, or whose buffer cannot
        // be had, gives the tags alone.
        long size = -1;
        if (std::fseek(file.Get(), 0, SEEK_END) == 0) size = std::ftell(file.Get());
        if (size > 0 && size < INT_MAX / 2 && std::fseek(file.Get(), 0, SEEK_SET) == 0) {
            std::unique_ptr<wchar_t[]> line(new (std::nothrow) wchar_t[static_cast<std::size_t>(size) + 1]);
            if (line) {
                while (std::fgetws(line.get(), static_cast<int>(size) + 1, file.Get()) != nullptr)
                    WriteLogAt(line.get(), level);
            }
        }
    }
    WriteLogAt((L"</" + tagText + L">").c_str(), level);
}

}  // namespace orvex::trace
