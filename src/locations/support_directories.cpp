// Support directories: the settings object and the nine flat functions that
// read and change it. Every default is derived in scratch paths of 260
// characters by the flat path operations, so a default that does not fit
// one is empty rather than cut short.

#include "locations/support_directories.h"

#include <windows.h>

#include <memory>
#include <vector>

#include "base/boundary.h"
#include "base/process.h"
#include "base/text.h"
#include "base/wx_text.h"
#include "base/module.h"
#include "fs/path.h"
#include "locations/support_holder.h"
#include "opal/opal.h"

using opal::Answer;
using opal::CopyIfFits;
using opal::CopyToBuffer;
using opal::Guarded;
using opal::fs::kScratchPathCapacity;

namespace opal::locations {
namespace {

// Creation of the process's object happens once, whichever thread comes first.
std::mutex g_creation;

void Destroy(SupportDirectorySettings* settings) { delete settings; }

// The stored form of a directory: exactly the text given, less one final
// backslash.
wxString Stored(const wxString& path) { return fs::TrimTrailingBackslash(path.ToStdWstring()); }

// The support directory joined with "Resources" and normalised, as the
// colour-profile default and the base of the CMap default. False when a
// step does not fit the scratch path (a support directory of 260
// characters or more, or a longer intermediate path).
bool ResourcesBelow(const wxString& support, ScratchPath& scratch) {
    scratch.fill(L'\0');
    return CopyIfFits(support.ToStdWstring(), scratch.data(), kScratchPathCapacity) &&
           opal_Path_Combine(scratch.data(), L"Resources", kScratchPathCapacity, scratch.data()) == 1 &&
           opal_Path_GetFullPath(scratch.data(), kScratchPathCapacity, scratch.data()) == 1;
}

}  // namespace

SupportDirectorySettings& SupportDirectorySettings::Instance() {
    std::lock_guard<std::mutex> lock(g_creation);
    SupportSettingsHolder& holder = SupportSettings();
    if (holder.Get() == nullptr) {
        std::unique_ptr<SupportDirectorySettings> created(new SupportDirectorySettings);
        created->InitSupportDirectory();
        holder.Set(created.release(), &Destroy);
    }
    return *holder.Get();
}

void SupportDirectorySettings::InitSupportDirectory() {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Initialised) return;
    // A failed search is never repeated.
    m_Initialised = true;
    // The library's own file, never the executable. The system shortens a
    // name of 260 characters or more to fit a scratch path, which would name
    // a wrong folder: such a name leaves the support directory empty.
    const std::wstring module = process::ModuleFileName(opal::ModuleHandle());
    ScratchPath scratch{};
    if (module.empty() || !CopyIfFits(module, scratch.data(), kScratchPathCapacity)) return;
    if (opal_Path_GetDirectoryName(scratch.data(), kScratchPathCapacity, scratch.data()) != 1) return;
    m_SupportDirectory = scratch.data();
}

std::wstring SupportDirectorySettings::GetSupportDirectory() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_SupportDirectory.ToStdWstring();
}

void SupportDirectorySettings::SetSupportDirectory(const wxString& path) {
    const wxString stored = Stored(path);
    std::lock_guard<std::mutex> lock(m_Lock);
    m_SupportDirectory = stored;
}

std::wstring SupportDirectorySettings::GetCMapDirectory() {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_CMapDirectory.empty()) return m_CMapDirectory.ToStdWstring();
    ScratchPath scratch;
    if (!ResourcesBelow(m_SupportDirectory, scratch) ||
        opal_Path_Combine(scratch.data(), L"CMap", kScratchPathCapacity, scratch.data()) != 1)
        return m_CMapDirectory.ToStdWstring();
    m_DefaultCMapDirectory = scratch.data();
    return m_DefaultCMapDirectory.ToStdWstring();
}

void SupportDirectorySettings::SetCMapDirectory(const wxString& path) {
    const wxString stored = Stored(path);
    std::lock_guard<std::mutex> lock(m_Lock);
    m_CMapDirectory = stored;
}

std::wstring SupportDirectorySettings::GetColorProfileDirectory() {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_ColorProfileDirectory.empty()) return m_ColorProfileDirectory.ToStdWstring();
    ScratchPath scratch;
    if (!ResourcesBelow(m_SupportDirectory, scratch)) return m_ColorProfileDirectory.ToStdWstring();
    m_DefaultColorProfileDirectory = scratch.data();
    return m_DefaultColorProfileDirectory.ToStdWstring();
}

void SupportDirectorySettings::SetColorProfileDirectory(const wxString& path) {
    const wxString stored = Stored(path);
    std::lock_guard<std::mutex> lock(m_Lock);
    m_ColorProfileDirectory = stored;
}

std::wstring SupportDirectorySettings::GetFontDirectory() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_FontDirectory.ToStdWstring();
}

void SupportDirectorySettings::SetFontDirectory(const wxString& path) {
    const wxString stored = Stored(path);
    std::lock_guard<std::mutex> lock(m_Lock);
    m_FontDirectory = stored;
}

}  // namespace opal::locations

using opal::locations::SupportDirectorySettings;

namespace {

SupportDirectorySettings& Settings() { return SupportDirectorySettings::Instance(); }

// The narrow support directory is meant to be 7-bit ASCII: each byte
// becomes the 16-bit character of the same value, no code page applied.
wxString FromBytes(const char* text) {
    return opal::text::WidenBytes(text);
}

}  // namespace

OPAL_FUNC(int) opal_Directory_GetSupportDirectory(opal_char* dest, unsigned int capacity) {
    return Guarded(0, [&] {
        if (dest == nullptr) return 0;
        return Answer(CopyIfFits(Settings().GetSupportDirectory(), dest, capacity));
    });
}

OPAL_FUNC(int) opal_Directory_GetSupportResourcesDirectory(opal_char* dest, unsigned int capacity) {
    return Guarded(0, [&] {
        if (dest == nullptr) return 0;
        const std::wstring support = Settings().GetSupportDirectory();
        if (support.size() >= capacity) return 0;
        // Built whole before the copy: a result that does not fit leaves the
        // empty text and 0, never a path of another folder.
        std::vector<wchar_t> joined(support.size() + sizeof "\\Resources", L'\0');
        opal_Path_Combine(support.c_str(), L"Resources", static_cast<unsigned>(joined.size()), joined.data());
        return Answer(CopyToBuffer(opal::fs::FullPath(joined.data()), dest, capacity));
    });
}

OPAL_FUNC(int) opal_Directory_GetCMapDirectory(opal_char* dest, unsigned int capacity) {
    return Guarded(0, [&] {
        // The default is computed even when the buffer turns out to be null.
        const std::wstring cmap = Settings().GetCMapDirectory();
        if (!CopyIfFits(cmap, dest, capacity)) return 0;
        return opal_Directory_Exists(dest);
    });
}

OPAL_FUNC(int) opal_Directory_GetColorProfileDirectory(opal_char* dest, unsigned int capacity) {
    return Guarded(0, [&] {
        if (dest == nullptr) return 0;
        return Answer(CopyIfFits(Settings().GetColorProfileDirectory(), dest, capacity));
    });
}

OPAL_FUNC(int) opal_Directory_GetFontDirectory(opal_char* dest, unsigned int capacity) {
    return Guarded(0, [&] {
        if (dest == nullptr) return 0;
        return Answer(CopyIfFits(Settings().GetFontDirectory(), dest, capacity));
    });
}

OPAL_FUNC(int) opal_Directory_SetSupportDirectory(const char* path) {
    return Guarded(0, [&] {
        if (path == nullptr) return 0;
        Settings().SetSupportDirectory(FromBytes(path));
        return 1;
    });
}

OPAL_FUNC(int) opal_Directory_SetCMapDirectory(const opal_char* path) {
    return Guarded(0, [&] {
        if (path == nullptr) return 0;
        Settings().SetCMapDirectory(path);
        return 1;
    });
}

OPAL_FUNC(int) opal_Directory_SetColorProfileDirectory(const opal_char* path) {
    return Guarded(0, [&] {
        if (path == nullptr) return 0;
        Settings().SetColorProfileDirectory(path);
        return 1;
    });
}

OPAL_FUNC(int) opal_Directory_SetFontDirectory(const opal_char* path) {
    return Guarded(0, [&] {
        if (path == nullptr) return 0;
        Settings().SetFontDirectory(path);
        return 1;
    });
}
