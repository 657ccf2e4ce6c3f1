// Loading of libraries by name or path: a name without an extension gets
// ".dll", a rooted path has its own dependencies searched beside it first,
// and the system's critical-error message boxes are switched off. Every
// name is built in a scratch path of 260 characters: one that does not fit
// is refused before anything is loaded or changed.

#include <windows.h>

#include <cstdio>
#include <string_view>

#include "base/boundary.h"
#include "base/text.h"
#include "fs/path.h"
#include "locations/support_directories.h"
#include "opal/encoding.h"
#include "opal/opal.h"

namespace opal::locations {
namespace {

using fs::kScratchPathCapacity;

constexpr std::wstring_view kSuffix = L".dll";

// Both loading rules leave the process's error mode at SEM_FAILCRITICALERRORS
// alone, replacing whatever mode was in force; it stays so for the process.
// The mode is changed only when it is not that already.
void FailCriticalErrors() {
    if (::GetErrorMode() != SEM_FAILCRITICALERRORS) ::SetErrorMode(SEM_FAILCRITICALERRORS);
}

// Writes the pieces of a path into a scratch path, terminated; false when
// they do not fit.
bool Write(const fs::PathPieces& pieces, ScratchPath& path, std::size_t& length) {
    if (pieces.Size() >= kScratchPathCapacity) return false;
    length = pieces.first.copy(path.data(), pieces.first.size());
    length += pieces.second.copy(path.data() + length, pieces.second.size());
    length += pieces.third.copy(path.data() + length, pieces.third.size());
    path[length] = L'\0';
    return true;
}

// The name (terminated) with ".dll" where it has no extension (only its
// presence counts: "codec.old" and "pdfcore." keep their names, "pdfcore"
// and ".hidden" get the suffix), refused where that does not fit a scratch
// path; a rooted one loaded with the altered search path. A name with an
// extension is handed to the system as it is.
HMODULE Load(std::wstring_view name) {
    ScratchPath path;
    const wchar_t* terminated = name.data();
    if (fs::GetExtension(name).empty()) {
        std::size_t length = 0;
        if (!Write({name, kSuffix}, path, length)) return nullptr;
        terminated = path.data();
    } else if (!fs::FitsScratchPath(name)) {
        return nullptr;
    }
    FailCriticalErrors();
    if (fs::IsRooted(name)) return ::LoadLibraryExW(terminated, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return ::LoadLibraryW(terminated);
}

// A relative name (the empty one too) is placed in the support directory;
// with none, or one too long for a scratch path, it stays as it is.
HMODULE LoadSupport(std::wstring_view name) {
    if (!fs::FitsScratchPath(name)) return nullptr;
    ScratchPath support;
    if (fs::IsRooted(name) ||
        !SupportDirectorySettings::Instance().Read(Directory::Support, support.data(), kScratchPathCapacity) ||
        support[0] == L'\0')
        return Load(name);
    ScratchPath joined;
    std::size_t length = 0;
    if (!Write(fs::CombinePieces(support.data(), name), joined, length)) return nullptr;
    return Load(std::wstring_view(joined.data(), length));
}

void* RefuseMissingName() {
    std::perror("LoadLibrary called without a filename!");
    return nullptr;
}

}  // namespace
}  // namespace opal::locations

using namespace opal::locations;

OPAL_FUNC(void*) opal_LoadLibraryW(const opal_char* name) {
    return opal::Guarded<void*>(nullptr, [&]() -> void* {
        if (name == nullptr) return RefuseMissingName();
        return Load(name);
    });
}

OPAL_FUNC(void*) opal_LoadLibraryA(const char* name) {
    return opal::Guarded<void*>(nullptr, [&]() -> void* {
        if (name == nullptr) return RefuseMissingName();
        // The narrow name is in the active ANSI code page.
        return Load(orvex::pal::ToUCS2(name, opal::text::kActiveCodePage));
    });
}

OPAL_FUNC(void*) opal_LoadSupportLibrary(const opal_char* name) {
    return opal::Guarded<void*>(nullptr, [&]() -> void* {
        if (name == nullptr) return RefuseMissingName();
        return LoadSupport(name);
    });
}
