// OrvexTempFileManager: the per-process folder below the system temporary
// folder, unique temporary files in it, and its removal on request.

#include "opal/temp_file_manager.h"

#include <stdexcept>
#include <string>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "base/boundary.h"
#include "base/wx_text.h"
#include "fs/path.h"
#include "opal/opal.h"
#include "temp/temp_folder_cleaner.h"
#include "temp/unique_file.h"
#include "opal/tracer.h"

namespace orvex::pal {

std::wstring OrvexTempFileManager::m_Prefix;
bool OrvexTempFileManager::m_CleanUpDone = false;

}  // namespace orvex::pal

namespace opal::temp {
namespace {

constexpr unsigned kScratch = fs::kScratchPathCapacity;

// The access derived classes have: start-up and shutdown set and release the
// protected prefix through it.
struct PrefixAccess : orvex::pal::OrvexTempFileManager {
    static std::wstring& Prefix() { return m_Prefix; }
};

// Joins part to the scratch path in place; false when the join fails or the
// result does not fit (the scratch path is then empty).
bool CombineInto(wchar_t (&scratch)[kScratch], const wchar_t* part) {
    return opal_Path_Combine(scratch, part, kScratch, scratch) == 1;
}

// The folder exists afterwards, made with every missing level if need be.
bool EnsureFolder(const wchar_t* path) {
    return opal_Directory_Exists(path) == 1 || opal_Directory_CreateDirectory(path) == 1;
}

// The folder of a new instance built in scratch; false at the first step
// that fails, with scratch holding the path as far as it was built.
bool BuildFolder(wchar_t (&scratch)[kScratch], const wchar_t* subFolder) {
    const std::wstring temp = SystemTempFolder();
    // The first join: the temporary folder with the prefix (which may be
    // empty, several levels, or rooted).
    if (opal_Path_Combine(temp.c_str(), PrefixAccess::Prefix().c_str(), kScratch, scratch) != 1) return false;
    if (!EnsureFolder(scratch)) return false;

    const std::wstring processFolder = ProcessFolderName(wxGetProcessId());
    if (!CombineInto(scratch, processFolder.c_str()) || !EnsureFolder(scratch)) return false;

    // An empty subfolder leaves the path as it is; a rooted one replaces it.
    if (subFolder != nullptr && !CombineInto(scratch, subFolder)) return false;
    return EnsureFolder(scratch);
}

const wchar_t* OrNull(const wchar_t* text) { return text != nullptr ? text : L"(null)"; }

}  // namespace

void SetDefaultPrefix() { PrefixAccess::Prefix() = kDefaultPrefix; }

void ReleasePrefix() {
    PrefixAccess::Prefix().clear();
    PrefixAccess::Prefix().shrink_to_fit();
}

}  // namespace opal::temp

namespace orvex::pal {

using opal::Answer;
using opal::CopyIfFits;
using opal::CopyToBuffer;
using orvex::trace::WriteErrorReport;

OrvexTempFileManager::OrvexTempFileManager(const wchar_t* subFolder) {
    wchar_t scratch[opal::temp::kScratch] = {};
    if (!opal::temp::BuildFolder(scratch, subFolder)) {
        WriteErrorReport(&orvex::trace::ModuleTracer(), L"OrvexTempFileManager failed to get temp directory %ls", scratch);
        throw std::runtime_error("Unable to get temp directory.");
    }
    m_TempDirectory = scratch;
}

OrvexTempFileManager::OrvexTempFileManager(const OrvexTempFileManager& other)
    : m_TempDirectory(other.m_TempDirectory) {}

OrvexTempFileManager& OrvexTempFileManager::operator=(const OrvexTempFileManager& other) {
    m_TempDirectory = other.m_TempDirectory;
    return *this;
}

OrvexTempFileManager::~OrvexTempFileManager() = default;

int OrvexTempFileManager::DeleteContentTempDirectory() {
    return opal::Guarded(0, [&] {
        if (m_TempDirectory.empty()) return 0;
        // A folder relative to the current directory, or to a drive's current
        // directory or root, would be resolved against whatever that is now:
        // never delete that.
        if (!opal::fs::IsFullyQualified(m_TempDirectory.c_str())) return 0;
        const int deleted = opal_Directory_Delete(m_TempDirectory.c_str());
        if (deleted == 0)
            WriteErrorReport(&orvex::trace::ModuleTracer(),
                             L"OrvexTempFileManager::DeleteContentTempDirectory failed to get temp directory %ls",
                             m_TempDirectory.c_str());
        return deleted;
    });
}

int OrvexTempFileManager::GetTempDirectory(unsigned int size, wchar_t* buffer) {
    return opal::Guarded(0, [&] {
        if (CopyIfFits(m_TempDirectory, buffer, size)) return 1;
        WriteErrorReport(&orvex::trace::ModuleTracer(), L"OrvexTempFileManager::GetTempDirectory failed.");
        return 0;
    });
}

std::wstring OrvexTempFileManager::GetTempDirectory() {
    return opal::Guarded(std::wstring(), [&] { return m_TempDirectory; });
}

int OrvexTempFileManager::GetTempFile(unsigned int size, wchar_t* buffer, const wchar_t* prefix) {
    return opal::Guarded(0, [&] {
        if (m_TempDirectory.empty() || buffer == nullptr) return 0;
        // Through the virtual table, so that an override serves this form too.
        const std::wstring path = GetTempFile(prefix);
        if (path.empty()) {
            // No file was made: the buffer holds the empty text, the answer says so.
            CopyToBuffer(L"", 0, buffer, size);
            return 0;
        }
        // A path that does not fit leaves the empty text; the file stays.
        return Answer(CopyToBuffer(path, buffer, size));
    });
}

std::wstring OrvexTempFileManager::GetTempFile(const wchar_t* prefix) {
    return opal::Guarded(std::wstring(), [&] {
        constexpr unsigned kScratch = opal::temp::kScratch;
        if (m_TempDirectory.empty()) return std::wstring();
        wchar_t first[kScratch] = {};
        wchar_t second[kScratch] = {};
        if (!CopyToBuffer(m_TempDirectory, first, kScratch)) return std::wstring();

        // The folder part of the path built here is the folder to create in and
        // its last component the stem of the new name. Only the prefix's
        // file-name part is used, so the file always lands in this folder; with
        // no name part (null, or a prefix ending in a separator) the path is the
        // folder and a separator, so the stem is empty.
        if (prefix != nullptr && opal_Path_GetFileName(prefix, kScratch, second) != 1) return std::wstring();
        const bool hasStem = prefix != nullptr && second[0] != L'\0';
        const int built = hasStem ? opal_Path_Combine(first, second, kScratch, first)
                                  : opal_PathAddBackslash(first, kScratch, first);
        if (built != 1) return std::wstring();

        wxString folder, stem;
        wxFileName::SplitPath(wxString(first), &folder, &stem, nullptr);
        const std::wstring made = opal::temp::CreateUniqueFile(folder.ToStdWstring(), stem.ToStdWstring());
        if (made.empty())
            WriteErrorReport(&orvex::trace::ModuleTracer(),
                             L"OrvexTempFileManager::GetTempFile failed.\n  prefix [%ls]\n  buffer [%ls]\n  buffer2 [%ls]",
                             opal::temp::OrNull(prefix), first, second);
        return made;
    });
}

void OrvexTempFileManager::SetTempFolderPrefix(const wchar_t* prefix) {
    opal::GuardedVoid([&] {
        if (prefix == nullptr) return;
        m_Prefix = prefix;
    });
}

void OrvexTempFileManager::CleanUp(const wchar_t* folder) {
    opal::GuardedVoid([&] {
        if (opal::IsNullOrEmpty(folder)) return;
        opal::temp::SweepProcessFolders(folder, {opal::temp::IdRange::Signed32, /*includeCurrentProcess=*/false});
    });
}

}  // namespace orvex::pal
