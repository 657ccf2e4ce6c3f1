// Temporary file names are drawn at random from 2^32 per stem and created
// with CREATE_NEW, so the cost of a new file does not depend on how many the
// folder holds, and a full folder of one stem never hands out a name that
// exists (the system's GetTempFileNameW has 65,535 names per stem, tries
// them one after another, and under Wine answers success with an existing
// file once all are taken).
//
// Under Wine a new name is created through the folder's exact path (see
// base/wine_path.h), so that filling a folder does not take quadratic time.

// rand_s: the runtime's random numbers from the system.
#define _CRT_RAND_S
#include "temp/unique_file.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "base/path_name.h"
#include "base/scoped.h"
#include "base/wine_path.h"
#include "fs/path.h"
#include "temp/process_folders.h"

namespace opal::temp {
namespace {

constexpr std::size_t kStemCharacters = 3;
constexpr int kDigits = 8;
constexpr wchar_t kExtension[] = L".tmp";
// A collision among 2^32 names is rare even in a folder of millions of
// files; a folder that refuses this many names in a row is not writable.
constexpr int kAttempts = 64;

// A bijection of 32-bit numbers that scatters neighbours.
std::uint32_t Mix(std::uint32_t z) {
    z ^= z >> 16;
    z *= 0x85EBCA6Bu;
    z ^= z >> 13;
    z *= 0xC2B2AE35u;
    return z ^ (z >> 16);
}

// One random number of the system; the process id and the clocks when
// there is none to be had.
std::uint32_t RandomNumber() {
    unsigned int value = 0;
    if (rand_s(&value) == 0) return value;
    LARGE_INTEGER counter{};
    ::QueryPerformanceCounter(&counter);
    return Mix(static_cast<std::uint32_t>(counter.QuadPart) ^ ::GetTickCount() ^ (::GetCurrentProcessId() << 16));
}

// How this process walks through the 2^32 numbers: its own order, drawn
// once, so that two processes rarely try the same names.
struct Walk {
    std::uint32_t step = RandomNumber() | 1u;  // odd: every number is reached once
    std::uint32_t start = RandomNumber();
    std::uint32_t mask = RandomNumber();
};

// An error that means "this name is taken": another file, a folder, or a
// file still being deleted holds it.
bool NameIsTaken(DWORD error) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED ||
           error == ERROR_SHARING_VIOLATION;
}

ScopedHandle CreateNewFile(const std::wstring& path) {
    return ScopedHandle(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
}

void AppendHex(std::wstring& text, std::uint32_t value) {
    static constexpr wchar_t kHex[] = L"0123456789abcdef";
    for (int shift = (kDigits - 1) * 4; shift >= 0; shift -= 4) text.push_back(kHex[(value >> shift) & 0xF]);
}

// The volume of a path as wxFileName::SplitPath splits it off in the
// Windows format, and what follows it.
struct VolumeSplit {
    std::wstring_view volume;
    std::wstring_view rest;
    bool network = false;  // wxWidgets writes a network volume's first two characters as backslashes
};

VolumeSplit SplitVolume(std::wstring_view path) {
    constexpr std::wstring_view kGuidPrefix = L"\\\\?\\Volume{";
    constexpr std::size_t kGuidVolumeLength = 48;  // the prefix, a GUID of 36 and '}'
    if (path.size() > kGuidVolumeLength && path.substr(0, kGuidPrefix.size()) == kGuidPrefix &&
        path[kGuidVolumeLength] == L'\\')
        return {path.substr(0, kGuidVolumeLength), path.substr(kGuidVolumeLength)};
    if (path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2])) {
        const std::size_t slash = std::min(path.find_first_of(L"\\/", 3), path.size());
        return {path.substr(0, slash), path.substr(slash), true};
    }
    const std::size_t colon = path.find(L':');
    if (colon == std::wstring_view::npos || colon == 0) return {{}, path};
    return {path.substr(0, colon), path.substr(colon + 1)};
}

// The folder and the stem of the path as wxFileName::SplitPath(path,
// &folder, &stem, nullptr) gives them: the volume as its volume string (a
// drive letter with its colon, any other without one), then the rest up to
// its last separator (that separator itself where it is the first); the
// stem is the last component without its extension.
void SplitFolderAndStem(TempFileNaming& naming) {
    const std::wstring_view path = naming.path;
    const VolumeSplit split = SplitVolume(path);
    const std::wstring_view stem = SplitName(split.rest).name;
    naming.stemAt = stem.empty() ? 0 : static_cast<std::size_t>(stem.data() - path.data());
    naming.stemLength = stem.size();

    naming.folder.assign(split.volume);
    if (split.network) naming.folder[0] = naming.folder[1] = L'\\';
    if (split.volume.size() == 1) naming.folder += L':';
    const std::size_t slash = split.rest.find_last_of(L"\\/");
    if (slash != std::wstring_view::npos) naming.folder.append(split.rest.substr(0, slash == 0 ? 1 : slash));
}

}  // namespace

bool NameTempFile(std::wstring_view folder, const wchar_t* prefix, TempFileNaming& naming) {
    if (folder.empty() || !fs::FitsScratchPath(folder)) return false;
    std::wstring_view name;
    if (prefix != nullptr) {
        if (prefix[0] == L'\0') return false;
        name = fs::GetFileName(prefix);
        if (!fs::FitsScratchPath(name)) return false;
    }
    naming.name.assign(name);
    // Only the name part is joined, so the file lands in the folder; with
    // none (no prefix, or one ending in a separator) the path is the folder
    // and a backslash, and the stem is empty.
    naming.path = name.empty() ? fs::AddBackslash(folder) : fs::Combine(folder, name);
    if (!fs::FitsScratchPath(naming.path)) return false;
    SplitFolderAndStem(naming);
    return true;
}

std::uint32_t NextUniqueNumber() {
    static const Walk walk;
    static std::atomic<std::uint32_t> calls{0};
    // Each step is a bijection and the counter does not repeat below 2^32
    // calls, so the threads of one process never draw the same number.
    const std::uint32_t index = calls.fetch_add(1, std::memory_order_relaxed);
    return Mix(index * walk.step + walk.start) ^ walk.mask;
}

std::wstring CreateUniqueFile(std::wstring_view folder, std::wstring_view stem, UniqueNumbers numbers) {
    std::wstring path = folder.empty() ? SystemTempFolder() : std::wstring(folder);
    if (path.empty() || path.back() != L'\\') path.push_back(L'\\');
    path.append(stem.substr(0, kStemCharacters));
    const std::size_t uniqueAt = path.size();
    if (uniqueAt + kDigits + (sizeof kExtension / sizeof kExtension[0] - 1) >= fs::kScratchPathCapacity)
        return std::wstring();

    // The exact way is taken while it works; once it fails for another
    // reason than a taken name (a missing folder, say), the Windows way
    // decides.
    std::wstring exact = wine::ExactPath(path);
    const std::size_t exactUniqueAt = exact.size();

    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::uint32_t unique = numbers();
        path.resize(uniqueAt);
        AppendHex(path, unique);
        path.append(kExtension);
        if (!exact.empty()) {
            exact.resize(exactUniqueAt);
            AppendHex(exact, unique);
            exact.append(kExtension);
            if (CreateNewFile(exact)) return path;
            if (NameIsTaken(::GetLastError())) continue;
            exact.clear();
        }
        if (CreateNewFile(path)) return path;
        if (!NameIsTaken(::GetLastError())) break;
    }
    return std::wstring();
}

}  // namespace opal::temp
