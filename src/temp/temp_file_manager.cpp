// OrvexTempFileManager: the per-process folder below the system temporary
// folder, unique temporary files in it, and its removal on request.

#include "opal/temp_file_manager.h"

#include <windows.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "base/boundary.h"
#include "base/buffer.h"
#include "fs/file.h"
#include "fs/path.h"
#include "opal/tracer.h"
#include "temp/process_folders.h"
#include "temp/temp_folder_cleaner.h"
#include "temp/unique_file.h"

namespace orvex::pal {

std::wstring OrvexTempFileManager::m_Prefix;
bool OrvexTempFileManager::m_CleanUpDone = false;

}  // namespace orvex::pal

namespace opal::temp {
namespace {

using orvex::trace::ModuleTracer;
using orvex::trace::WriteErrorReport;

// The access derived classes have: start-up and shutdown set and release the
// protected prefix through it.
struct PrefixAccess : orvex::pal::OrvexTempFileManager {
    static std::wstring& Prefix() { return m_Prefix; }
};

// Joins part to the path in place; false when the result does not fit a
// scratch path (the path is then empty).
bool CombineInto(std::wstring& path, std::wstring_view part) {
    path = fs::Combine(path, part);
    if (fs::FitsScratchPath(path)) return true;
    path.clear();
    return false;
}

// The folder exists afterwards, made with every missing level if need be.
bool EnsureFolder(const std::wstring& path) { return fs::DirectoryExists(path) || fs::CreateDirectory(path); }

// The folder of a new instance; false at the first step that fails, with
// `path` holding the path as far as it was built.
bool BuildFolder(std::wstring& path, const wchar_t* subFolder) {
    path = SystemTempFolder();
    // The first join: the temporary folder with the prefix (which may be
    // empty, several levels, or rooted).
    if (!CombineInto(path, PrefixAccess::Prefix().c_str()) || !EnsureFolder(path)) return false;
    if (!CombineInto(path, ProcessFolderName(::GetCurrentProcessId())) || !EnsureFolder(path)) return false;
    // An empty subfolder leaves the path as it is; a rooted one replaces it.
    if (subFolder != nullptr && !CombineInto(path, subFolder)) return false;
    return EnsureFolder(path);
}

// The folder of a new instance, made; reported and empty when it cannot be
// (memory running out included).
std::wstring PrepareFolder(const wchar_t* subFolder) {
    std::wstring path;
    if (opal::Guarded(false, [&] { return BuildFolder(path, subFolder); })) return path;
    WriteErrorReport(&ModuleTracer(), L"OrvexTempFileManager failed to get temp directory %ls", path.c_str());
    return std::wstring();
}

const wchar_t* OrNull(const wchar_t* text) { return text != nullptr ? text : L"(null)"; }

// A new empty file in the folder, its name formed from the prefix's last
// component; empty when the texts do not fit a scratch path, and reported
// as well when no file could be made.
std::wstring NewTempFile(const std::wstring& folder, const wchar_t* prefix) {
    TempFileNaming naming;
    if (!NameTempFile(folder, prefix, naming)) return std::wstring();
    std::wstring made = CreateUniqueFile(naming.folder, naming.Stem());
    if (made.empty())
        WriteErrorReport(&ModuleTracer(),
                         L"OrvexTempFileManager::GetTempFile failed.\n  prefix [%ls]\n  buffer [%ls]\n  buffer2 [%ls]",
                         OrNull(prefix), naming.path.c_str(), naming.name.c_str());
    return made;
}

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

OrvexTempFileManager::OrvexTempFileManager(const wchar_t* subFolder)
    : m_TempDirectory(opal::temp::PrepareFolder(subFolder)) {
    if (m_TempDirectory.empty()) throw std::runtime_error("Unable to get temp directory.");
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
        const bool deleted = opal::temp::DeleteFolderTree(m_TempDirectory);
        if (!deleted)
            WriteErrorReport(&orvex::trace::ModuleTracer(),
                             L"OrvexTempFileManager::DeleteContentTempDirectory failed to get temp directory %ls",
                             m_TempDirectory.c_str());
        return opal::Answer(deleted);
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
        if (m_TempDirectory.empty()) return std::wstring();
        return opal::temp::NewTempFile(m_TempDirectory, prefix);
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
