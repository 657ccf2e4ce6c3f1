// The process's support-directory settings: the support directory (by
// default the folder of OPal.dll itself) and the CMap, colour-profile and
// font directories, whose defaults lie below it.
#pragma once

#include <windows.h>

#include <array>
#include <string>
#include <string_view>

#include "fs/path.h"

namespace opal::locations {

// A path built in the library's own storage: 259 characters and the terminator.
using ScratchPath = std::array<wchar_t, fs::kScratchPathCapacity>;

// The system's slim reader-writer lock held for one scope: shared by
// readers, who never wait for one another, or exclusive for a writer.
template <typename Mode>
class SlimLockScope {
public:
    explicit SlimLockScope(SRWLOCK& lock) : m_Lock(lock) { Mode::Acquire(&m_Lock); }
    ~SlimLockScope() { Mode::Release(&m_Lock); }
    SlimLockScope(const SlimLockScope&) = delete;
    SlimLockScope& operator=(const SlimLockScope&) = delete;

private:
    SRWLOCK& m_Lock;
};

struct SharedMode {
    static void Acquire(SRWLOCK* lock) { ::AcquireSRWLockShared(lock); }
    static void Release(SRWLOCK* lock) { ::ReleaseSRWLockShared(lock); }
};
struct ExclusiveMode {
    static void Acquire(SRWLOCK* lock) { ::AcquireSRWLockExclusive(lock); }
    static void Release(SRWLOCK* lock) { ::ReleaseSRWLockExclusive(lock); }
};
using SharedLock = SlimLockScope<SharedMode>;
using ExclusiveLock = SlimLockScope<ExclusiveMode>;

// The directories a caller may set.
enum class Directory { Support, CMap, ColorProfile, Font };

class SupportDirectorySettings {
public:
    // The process's object, created and given its default support directory
    // at the first call; it lives in the support-settings holder until the
    // library is unloaded.
    static SupportDirectorySettings& Instance();

    // Stores the text given, less one final backslash. For the CMap and
    // colour-profile directories the empty text brings the default back.
    void Set(Directory which, std::wstring_view path);

    // Writes the directory and its terminator into dest when the capacity
    // is larger than its length; otherwise answers false and leaves dest
    // untouched. The directory is the stored text or, for an empty CMap or
    // colour-profile directory, the default below the support directory,
    // computed at this read (empty when a step does not fit a scratch path).
    bool Read(Directory which, wchar_t* dest, unsigned capacity) const;

    // The support directory joined with "Resources" and normalised, bounded
    // by the caller's capacity only: false with dest untouched when the
    // support directory alone does not fit, false with the empty text when
    // the result does not.
    bool ReadResources(wchar_t* dest, unsigned capacity) const;

private:
    // Seeks the default support directory.
    SupportDirectorySettings();

    std::wstring Stored(Directory which) const;

    mutable SRWLOCK m_Lock = SRWLOCK_INIT;
    // Each reader writes the lock's word; the directories begin on the next
    // cache line, so that readers reading them do not take that line from
    // each other.
    char m_LockLine[64 - sizeof(SRWLOCK)] = {};
    std::array<std::wstring, 4> m_Directories;
};

}  // namespace opal::locations
