// The settings block: its section, creation from the defaults and the
// registry, the log's ageing, and the accessors.

#include <windows.h>

#include <cstring>
#include <cwchar>

#include "trace/detail.h"

namespace orvex::trace {

// ---- TracerSettings -------------------------------------------------------

void TracerSettings::SetDefaults() {
    std::memset(this, 0, sizeof(*this));
    Flag = 1;
}

void TracerSettings::LoadFromRegistry() {
    if (LoadFromRegistryFor(ExecutableName())) AgeLogFile();
}

bool TracerSettings::LoadFromRegistryFor(const std::wstring& executableName) {
    const std::wstring path = detail::ReadTracerText(executableName + L"_Log", kTextUnits);
    if (path.empty()) return false;
    Level = kTrace;
    OutputMode = kOutputLogFile;
    Flag = 1;
    detail::StoreField(LogFile, path.c_str(), path.size());  // at most 259 characters
    return true;
}

void TracerSettings::AgeLogFile() {
    LogFile[kPathUnits - 1] = L'\0';
    if (LogFile[0] == L'\0') return;
    opal::ScopedHandle file(::CreateFileW(LogFile, GENERIC_READ | GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;  // missing or in use: left as it is, and not created here
    FILETIME created{}, now{};
    if (!::GetFileTime(file.Get(), &created, nullptr, nullptr)) return;
    ::GetSystemTimeAsFileTime(&now);
    // One unit of the high half is 429.4967296 s; 600 of them are about 71.6 h.
    const DWORD age = now.dwHighDateTime - created.dwHighDateTime;
    if (age > 600) {
        ::SetFilePointer(file.Get(), 0, nullptr, FILE_BEGIN);
        ::SetEndOfFile(file.Get());
        ::SetFileTime(file.Get(), &now, &now, &now);
    }
}

// ---- Tracer: mapping ------------------------------------------------------

namespace {

// The defaults and the registry's values. A registry read that cannot be
// completed (no memory) leaves the defaults: a new block is never left
// half-filled, and nothing is thrown at a module's load.
TracerSettings FromRegistry() noexcept {
    TracerSettings settings;
    settings.SetDefaults();
    try {
        settings.LoadFromRegistry();
    } catch (...) {
        settings.SetDefaults();
    }
    return settings;
}

}  // namespace

std::wstring SectionName(std::uint32_t processId) {
    return L"OrvexTracerSharedMemory" + std::to_wstring(processId);
}

Tracer::Tracer() : Tracer(static_cast<std::uint32_t>(::GetCurrentProcessId())) {}

Tracer::Tracer(std::uint32_t processId) { Attach(processId); }

Tracer::~Tracer() { Detach(); }

void Tracer::Attach(std::uint32_t processId) {
    if (m_Mapping != nullptr) Detach();
    const std::wstring name = SectionName(processId);
    HANDLE mapping = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(TracerSettings),
                                          name.c_str());
    const DWORD created = ::GetLastError();
    if (mapping == nullptr || mapping == INVALID_HANDLE_VALUE) {
        m_Mapping = nullptr;
        return;
    }
    m_Mapping = mapping;
    m_Block = static_cast<TracerSettings*>(
        ::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(TracerSettings)));
    if (m_Block != nullptr && created != ERROR_ALREADY_EXISTS) {
        const TracerSettings settings = FromRegistry();
        std::memcpy(m_Block, &settings, sizeof(settings));
    }
    PointLevelAt(m_Block);
}

bool Tracer::AttachExisting(std::uint32_t processId) {
    if (m_Mapping != nullptr) Detach();
    const std::wstring name = SectionName(processId);
    HANDLE mapping = ::OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
    if (mapping == nullptr) return false;
    m_Mapping = mapping;
    m_Block = static_cast<TracerSettings*>(
        ::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(TracerSettings)));
    PointLevelAt(m_Block);
    return m_Block != nullptr;
}

void Tracer::Detach() {
    if (m_Mapping == nullptr) return;
    PointLevelAt(nullptr);
    if (m_Block != nullptr) {
        ::UnmapViewOfFile(m_Block);
        m_Block = nullptr;
    }
    ::CloseHandle(m_Mapping);
    m_Mapping = nullptr;
}

// ---- Tracer: accessors ----------------------------------------------------

// The rest of the level test, once its first compare has passed: the rule of
// level 4, and no block mapped (whose level read, kNoBlockLevel, would pass
// a message of that same level).
bool Tracer::PassesBeyondFirstCompare(std::int32_t current, std::int32_t level) const noexcept {
    return LevelPasses(current, level) && (level != kNoBlockLevel || m_Block != nullptr);
}

bool Tracer::GetLevel(std::int32_t& level) const {
    if (m_Block == nullptr) return false;
    level = detail::ReadInt(m_Block->Level);
    return true;
}

bool Tracer::GetOutputMode(std::int32_t& mode) const {
    if (m_Block == nullptr) return false;
    mode = detail::ReadInt(m_Block->OutputMode);
    return true;
}

bool Tracer::GetFlag(std::int32_t& flag) const {
    if (m_Block == nullptr) return false;
    flag = detail::ReadInt(m_Block->Flag);
    return true;
}

bool Tracer::SetLevel(const std::int32_t& level) {
    if (m_Block == nullptr) return false;
    m_Block->Level = level;
    return true;
}

bool Tracer::SetOutputMode(const std::int32_t& mode) {
    if (m_Block == nullptr) return false;
    m_Block->OutputMode = mode;
    return true;
}

bool Tracer::SetFlag(const std::int32_t& flag) {
    if (m_Block == nullptr) return false;
    m_Block->Flag = flag;
    return true;
}

bool Tracer::GetLogFile(const wchar_t*& path) const {
    if (m_Block == nullptr) return false;
    path = m_Block->LogFile;
    return true;
}

bool Tracer::GetAuxiliaryText(wchar_t*& text) const {
    if (m_Block == nullptr) return false;
    text = m_Block->AuxiliaryText;
    return true;
}

bool Tracer::SetLogFile(const wchar_t* path) {
    if (m_Block == nullptr || path == nullptr) return false;
    const std::size_t length = std::wcslen(path);
    if (length + 1 > kPathUnits) return false;
    detail::StoreField(m_Block->LogFile, path, length);
    return true;
}

TracerSettings Tracer::GetSettings() const {
    TracerSettings settings;
    settings.SetDefaults();
    if (m_Block != nullptr) std::memcpy(&settings, m_Block, sizeof(settings));
    return settings;
}

Tracer& Tracer::SetSettings(const TracerSettings& settings) {
    if (m_Block != nullptr) std::memcpy(m_Block, &settings, sizeof(settings));
    return *this;
}

void Tracer::Reload() {
    const TracerSettings settings = FromRegistry();
    if (m_Block != nullptr) std::memcpy(m_Block, &settings, sizeof(settings));
}

}  // namespace orvex::trace
