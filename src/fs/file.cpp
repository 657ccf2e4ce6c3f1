// Single files and directories: the core over wxWidgets' file-system calls
// and the thin entry points over it. Each entry point checks its arguments,
// calls the core once and answers 1 or 0.

#include "fs/file.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "base/boundary.h"
#include "base/buffer.h"
#include "fs/path.h"
#include "opal/opal.h"

namespace opal::fs {
namespace {

wxString ToWx(std::wstring_view text) { return wxString(text.data(), text.size()); }

}  // namespace

bool FileExists(std::wstring_view path) { return !path.empty() && wxFileExists(ToWx(path)); }

bool DirectoryExists(std::wstring_view path) { return !path.empty() && wxDirExists(ToWx(path)); }

bool RemoveFile(std::wstring_view path) {
    if (path.empty()) return false;
    const wxString file = ToWx(path);
    // A directory or a missing file is never handed to the removal.
    return wxFileExists(file) && wxRemoveFile(file);
}

bool RenameFile(std::wstring_view source, std::wstring_view target, bool overwrite) {
    if (source.empty() || target.empty()) return false;
    const wxString from = ToWx(source);
    if (!wxFileExists(from)) return false;
    // wxRenameFile copies and removes the source where the system's rename
    // refuses (another volume, or a target to replace).
    return wxRenameFile(from, ToWx(target), overwrite);
}

bool CreateDirectory(std::wstring_view path) {
    // The path with its final backslash must fit a scratch path; a longer
    // one is refused rather than falling back on the current directory.
    const std::wstring directory = AddBackslash(path);
    if (!FitsScratchPath(directory)) return false;
    // Made full as opal_Path_GetFullPath does before anything is created,
    // except that a shortcut stays the file it is: nothing is created
    // through it. The text ends with a separator (or is empty, the current
    // directory): all of it is the directory.
    const std::wstring full = FullPath(directory, Shortcuts::Keep);
    return wxFileName::Mkdir(wxString(full), 0777, wxPATH_MKDIR_FULL);
}

std::wstring CurrentDirectory() {
    // The system's own answer, which is what wxGetCwd gives here: no final
    // separator except at a root. (wxGetCwd's string buffer may throw from
    // its destructor when memory runs out, which would end the process.)
    std::wstring current(MAX_PATH, L'\0');
    DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data());
    if (length >= current.size()) {
        current.resize(length);
        length = ::GetCurrentDirectoryW(length, current.data());
    }
    current.resize(length < current.size() ? length : 0);
    return current;
}

std::wstring HomeDirectory() { return wxGetHomeDir().ToStdWstring(); }

}  // namespace opal::fs

namespace {

// A flat text argument as a view: null is the empty text.
std::wstring_view ViewOf(const opal_char* text) { return text ? std::wstring_view(text) : std::wstring_view(); }

}  // namespace

OPAL_FUNC(int) opal_File_Exists(const opal_char* path) {
    return opal::Guarded(0, [&] { return opal::Answer(opal::fs::FileExists(ViewOf(path))); });
}

OPAL_FUNC(int) opal_Directory_Exists(const opal_char* path) {
    return opal::Guarded(0, [&] { return opal::Answer(opal::fs::DirectoryExists(ViewOf(path))); });
}

OPAL_FUNC(int) opal_File_Delete(const opal_char* path) {
    return opal::Guarded(0, [&] { return opal::Answer(opal::fs::RemoveFile(ViewOf(path))); });
}

OPAL_FUNC(int) opal_File_Move(const opal_char* source, const opal_char* target, opal_bool overwrite) {
    return opal::Guarded(0, [&] {
        return opal::Answer(opal::fs::RenameFile(ViewOf(source), ViewOf(target), overwrite != 0));
    });
}

OPAL_FUNC(int) opal_Directory_CreateDirectory(const opal_char* path) {
    return opal::Guarded(0, [&] { return opal::Answer(opal::fs::CreateDirectory(ViewOf(path))); });
}

OPAL_FUNC(int) opal_Directory_GetCurrentDirectory(opal_char* dest, unsigned int capacity) {
    return opal::Guarded(0, [&] { return opal::Answer(opal::CopyToBuffer(opal::fs::CurrentDirectory(), dest, capacity)); });
}

OPAL_FUNC(int) opal_Directory_GetHomeDirectory(opal_char* dest, unsigned int capacity) {
    return opal::Guarded(0, [&] { return opal::Answer(opal::CopyIfFits(opal::fs::HomeDirectory(), dest, capacity)); });
}
