// Support directories: the settings object and the nine flat functions that
// read and change it. The defaults are derived with the path core; each
// step of a default must fit a scratch path of 260 characters, so a default
// that does not fit one is empty rather than cut short.

#include "locations/support_directories.h"

#include <windows.h>

#include <memory>

#include "base/boundary.h"
#include "base/buffer.h"
#include "base/module.h"
#include "base/process.h"
#include "base/text.h"
#include "fs/file.h"
#include "fs/path.h"
#include "locations/support_holder.h"
#include "opal/opal.h"

using opal::Answer;
using opal::CopyIfFits;
using opal::CopyToBuffer;
using opal::Guarded;
using opal::fs::FitsScratchPath;
using opal::fs::kScratchPathCapacity;

namespace opal::locations {
namespace {

// Creation of the process's object happens once, whichever thread comes first.
SRWLOCK g_Creation = SRWLOCK_INIT;

constexpr std::size_t Index(Directory which) { return static_cast<std::size_t>(which); }

// The default of the CMap or colour-profile directory below a support
// directory: joined with "Resources" and normalised, and for CMap then
// joined with "CMap". Empty when the support directory or a step's result
// does not fit a scratch path.
std::wstring DefaultBelow(std::wstring_view support, Directory which) {
    if (!FitsScratchPath(support)) return {};
    const fs::PathPieces joined = fs::CombinePieces(support, L"Resources");
    if (joined.Size() >= kScratchPathCapacity) return {};
    std::wstring resources = fs::FullPath(joined.String());
    if (!FitsScratchPath(resources)) return {};
    if (which == Directory::ColorProfile) return resources;
    const fs::PathPieces cmap = fs::CombinePieces(resources, L"CMap");
    if (cmap.Size() >= kScratchPathCapacity) return {};
    return cmap.String();
}

}  // namespace

SupportDirectorySettings& SupportDirectorySettings::Instance() {
    SupportSettingsHolder& holder = SupportSettings();
    if (SupportDirectorySettings* settings = holder.Get()) return *settings;
    ExclusiveLock lock(g_Creation);
    if (holder.Get() == nullptr) holder.Set(std::unique_ptr<SupportDirectorySettings>(new SupportDirectorySettings));
    return *holder.Get();
}

SupportDirectorySettings::SupportDirectorySettings() {
    // The library's own file, never the executable. The system shortens a
    // name of 260 characters or more to fit a scratch path, which would name
    // a wrong folder: such a name leaves the support directory empty.
    const std::wstring module = process::ModuleFileName(ModuleHandle());
    if (module.empty() || !FitsScratchPath(module)) return;
    m_Directories[Index(Directory::Support)] = fs::GetDirectoryName(module);
}

void SupportDirectorySettings::Set(Directory which, std::wstring_view path) {
    std::wstring stored = fs::TrimTrailingBackslash(std::wstring(path));
    {
        ExclusiveLock lock(m_Lock);
        m_Directories[Index(which)].swap(stored);
    }
    // The old text is freed here, outside the lock.
}

std::wstring SupportDirectorySettings::Stored(Directory which) const {
    SharedLock lock(m_Lock);
    return m_Directories[Index(which)];
}

bool SupportDirectorySettings::Read(Directory which, wchar_t* dest, unsigned capacity) const {
    ScratchPath support;
    std::size_t supportLength = 0;
    {
        SharedLock lock(m_Lock);
        const std::wstring& stored = m_Directories[Index(which)];
        const bool hasDefault = which == Directory::CMap || which == Directory::ColorProfile;
        if (!stored.empty() || !hasDefault) return CopyIfFits(stored, dest, capacity);
        // The default is computed outside the lock, from a copy of the
        // support directory; one that does not fit a scratch path has none.
        const std::wstring& current = m_Directories[Index(Directory::Support)];
        if (!FitsScratchPath(current)) return CopyIfFits(std::wstring_view(), dest, capacity);
        supportLength = current.copy(support.data(), current.size());
    }
    return CopyIfFits(DefaultBelow(std::wstring_view(support.data(), supportLength), which), dest, capacity);
}

bool SupportDirectorySettings::ReadResources(wchar_t* dest, unsigned capacity) const {
    const std::wstring support = Stored(Directory::Support);
    if (dest == nullptr || support.size() >= capacity) return false;
    return CopyToBuffer(fs::FullPath(fs::Combine(support, L"Resources")), dest, capacity);
}

}  // namespace opal::locations

using opal::locations::Directory;
using opal::locations::SupportDirectorySettings;

namespace {

const SupportDirectorySettings& Settings() { return SupportDirectorySettings::Instance(); }

int Get(Directory which, opal_char* dest, unsigned capacity) {
    return Guarded(0, [&] { return Answer(dest != nullptr && Settings().Read(which, dest, capacity)); });
}

int Set(Directory which, const opal_char* path) {
    return Guarded(0, [&] {
        if (path == nullptr) return 0;
        SupportDirectorySettings::Instance().Set(which, path);
        return 1;
    });
}

}  // namespace

OPAL_FUNC(int) opal_Directory_GetSupportDirectory(opal_char* dest, unsigned int capacity) {
    return Get(Directory::Support, dest, capacity);
}

OPAL_FUNC(int) opal_Directory_GetSupportResourcesDirectory(opal_char* dest, unsigned int capacity) {
    return Guarded(0, [&] { return Answer(Settings().ReadResources(dest, capacity)); });
}

OPAL_FUNC(int) opal_Directory_GetCMapDirectory(opal_char* dest, unsigned int capacity) {
    return Guarded(0, [&] {
        // The answer says whether the directory exists; the path is written either way.
        return Answer(dest != nullptr && Settings().Read(Directory::CMap, dest, capacity) &&
                      opal::fs::DirectoryExists(dest));
    });
}

OPAL_FUNC(int) opal_Directory_GetColorProfileDirectory(opal_char* dest, unsigned int capacity) {
    return Get(Directory::ColorProfile, dest, capacity);
}

OPAL_FUNC(int) opal_Directory_GetFontDirectory(opal_char* dest, unsigned int capacity) {
    return Get(Directory::Font, dest, capacity);
}

OPAL_FUNC(int) opal_Directory_SetSupportDirectory(const char* path) {
    return Guarded(0, [&] {
        if (path == nullptr) return 0;
        // The narrow support directory is meant to be 7-bit ASCII: each byte
        // becomes the 16-bit character of the same value, no code page applied.
        SupportDirectorySettings::Instance().Set(Directory::Support, opal::text::WidenBytes(path));
        return 1;
    });
}

OPAL_FUNC(int) opal_Directory_SetCMapDirectory(const opal_char* path) { return Set(Directory::CMap, path); }

OPAL_FUNC(int) opal_Directory_SetColorProfileDirectory(const opal_char* path) {
    return Set(Directory::ColorProfile, path);
}

OPAL_FUNC(int) opal_Directory_SetFontDirectory(const opal_char* path) { return Set(Directory::Font, path); }
