// Loading of libraries by name or path: a name without an extension gets
// ".dll", a rooted path has its own dependencies searched beside it first,
// and the system's critical-error message boxes are switched off.

#include <windows.h>

#include <cstdio>
#include <string>

#include "base/boundary.h"
#include "base/buffer.h"
#include "base/text.h"
#include "fs/path.h"
#include "locations/support_directories.h"
#include "opal/encoding.h"
#include "opal/opal.h"

using opal::CopyIfFits;
using opal::Guarded;
using opal::fs::kScratchPathCapacity;
using opal::locations::ScratchPath;

namespace {

void* RefuseMissingName() {
    std::perror("LoadLibrary called without a filename!");
    return nullptr;
}

// Only the presence of an extension counts: "codec.old" and "pdfcore." keep
// their names, "pdfcore" and ".hidden" get the suffix.
bool HasExtension(const wchar_t* name) {
    ScratchPath extension{};
    opal_Path_GetExtension(name, kScratchPathCapacity, extension.data());
    return extension[0] != L'\0';
}

}  // namespace

OPAL_FUNC(void*) opal_LoadLibraryW(const opal_char* name) {
    return Guarded<void*>(nullptr, [&]() -> void* {
        if (name == nullptr) return RefuseMissingName();
        // The name and its suffix must fit a scratch path; a longer one is
        // refused before anything is loaded or changed.
        std::wstring path(name);
        if (path.size() >= kScratchPathCapacity) return nullptr;
        if (!HasExtension(path.c_str())) path += L".dll";
        if (path.size() >= kScratchPathCapacity) return nullptr;
        // Replaces the whole mode and stays in force for the process.
        ::SetErrorMode(SEM_FAILCRITICALERRORS);
        if (opal_Path_IsRooted(path.c_str()) == 1)
            return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        return ::LoadLibraryW(path.c_str());
    });
}

OPAL_FUNC(void*) opal_LoadLibraryA(const char* name) {
    return Guarded<void*>(nullptr, [&]() -> void* {
        if (name == nullptr) return RefuseMissingName();
        // The narrow name is in the active ANSI code page.
        const std::wstring wide = orvex::pal::ToUCS2(name, opal::text::kActiveCodePage);
        return opal_LoadLibraryW(wide.c_str());
    });
}

OPAL_FUNC(void*) opal_LoadSupportLibrary(const opal_char* name) {
    return Guarded<void*>(nullptr, [&]() -> void* {
        if (name == nullptr) return RefuseMissingName();
        ScratchPath path{};
        if (!CopyIfFits(name, path.data(), kScratchPathCapacity)) return nullptr;
        if (opal_Path_IsRooted(name) != 1) {
            // A relative name (the empty one too) is placed in the support
            // directory; with none, it stays as it is.
            const std::wstring support = opal::locations::SupportDirectorySettings::Instance().GetSupportDirectory();
            if (!support.empty() && support.size() < kScratchPathCapacity &&
                opal_Path_Combine(support.c_str(), name, kScratchPathCapacity, path.data()) != 1)
                return nullptr;
        }
        return opal_LoadLibraryW(path.data());
    });
}
