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

ScopeTrace::ScopeTrace(const wchar_t* format, ...) {
    Tracer& tracer = ModuleTracer();
    if (format == nullptr || !tracer.IsLevelOn(m_ClassLevel)) return;
    const opal::ErrorStatePreserver keepCallersErrors;
    wchar_t name[kTextUnits * 2];  // 519 units and the terminator
    va_list args;
    va_start(args, format);
    detail::FormatText(name, kTextUnits * 2, format, args);
    va_end(args);
    m_Name = name;
    m_Start = ::GetTickCount();
    m_Started = true;
    const std::wstring record = TimeStamp() + L"< " + m_Name + L" " + L">";
    const TracerSettings* block = tracer.GetBlock();
    if (block != nullptr && !detail::FieldIsEmpty(block->LogFile) && tracer.IsLevelOn(m_ClassLevel))
        tracer.WriteLog(record.c_str());
}

ScopeTrace::~ScopeTrace() {
    Tracer& tracer = ModuleTracer();
    if (!tracer.IsLevelOn(m_ClassLevel)) return;
    const opal::ErrorStatePreserver keepCallersErrors;
    // A scope that began while its level was off took no start time.
    const std::wstring duration = m_Started ? Duration(m_Start) : std::wstring(L"0");
    const std::wstring record = TimeStamp() + L"</" + m_Name + L" " + L" duration=" + duration + L" ms" + L">";
    const TracerSettings* block = tracer.GetBlock();
    if (block != nullptr && !detail::FieldIsEmpty(block->LogFile) && tracer.IsLevelOn(m_ClassLevel))
        tracer.WriteLog(record.c_str());
}

// ---- DurationWatch ------------------------------------------------------------

DurationWatch::DurationWatch(const wchar_t* name, std::int32_t thresholdMs) {
    if (name != nullptr) Arm(name, std::wcslen(name), thresholdMs);
}

DurationWatch::DurationWatch(std::wstring name, std::int32_t thresholdMs) {
    Arm(name.c_str(), name.size(), thresholdMs);
}

void DurationWatch::Arm(const wchar_t* name, std::size_t length, std::int32_t thresholdMs) {
    if (!ModuleTracer().IsLevelOn(m_ClassLevel)) return;
    m_Threshold = thresholdMs;
    m_Name.assign(name, length);
    m_Start = ::GetTickCount();
    m_Armed = true;
}

DurationWatch::~DurationWatch() {
    Tracer& tracer = ModuleTracer();
    // A watch that began while its level was off has nothing to measure.
    if (!m_Armed || !tracer.IsLevelOn(m_ClassLevel)) return;
    const std::uint32_t elapsed = ::GetTickCount() - m_Start;
    if (static_cast<std::int32_t>(elapsed) < m_Threshold) return;
    const opal::ErrorStatePreserver keepCallersErrors;
    const std::wstring record = TimeStamp() + L"[ *** " + m_Name + L" " + L" duration=" +
                                std::to_wstring(static_cast<std::int32_t>(elapsed)) + L" ms" + L" *** ]";
    tracer.WriteLogAt(record.c_str(), m_ClassLevel);
}

// ---- Exception records ------------------------------------------------------

namespace {
std::wstring ExceptionRecord(const std::wstring& message) {
    return TimeStamp() + L"<exception" + L" exe=\"" + opal::process::ExecutablePath() + L"\"" + L">" + message +
           L"</exception>";
}
}  // namespace

void WriteException(Tracer* tracer, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    detail::WriteFormattedRecord(tracer, kError, format, args, ExceptionRecord);
    va_end(args);
}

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
    if (::_wfopen_s(file.receive(), path, L"r") == 0 && file) {
        // The longest possible line: one unit per byte of the file and the
        // terminator. A file whose size cannot be had, or whose buffer cannot
        // be had, gives the tags alone.
        long size = -1;
        if (std::fseek(file.get(), 0, SEEK_END) == 0) size = std::ftell(file.get());
        if (size > 0 && size < INT_MAX / 2 && std::fseek(file.get(), 0, SEEK_SET) == 0) {
            std::unique_ptr<wchar_t[]> line(new (std::nothrow) wchar_t[static_cast<std::size_t>(size) + 1]);
            if (line) {
                while (std::fgetws(line.get(), static_cast<int>(size) + 1, file.get()) != nullptr)
                    WriteLogAt(line.get(), level);
            }
        }
    }
    WriteLogAt((L"</" + tagText + L">").c_str(), level);
}

}  // namespace orvex::trace
