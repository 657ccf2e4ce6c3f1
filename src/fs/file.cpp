// Single files and directories: thin entry points over wxWidgets' file-system
// calls. Each checks its arguments and answers 1 or 0; nothing is reported
// (wxWidgets' logging is off from the library's load on).

#include <windows.h>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "base/boundary.h"
#include "base/wx_text.h"
#include "fs/path.h"
#include "opal/opal.h"

using opal::Answer;
using opal::CopyIfFits;
using opal::CopyToBuffer;
using opal::IsNullOrEmpty;

OPAL_FUNC(int) opal_File_Exists(const opal_char* path) {
    return opal::Guarded(0, [&] {
        if (IsNullOrEmpty(path)) return 0;
        return Answer(wxFileExists(wxString(path)));
    });
}

OPAL_FUNC(int) opal_Directory_Exists(const opal_char* path) {
    return opal::Guarded(0, [&] {
        if (IsNullOrEmpty(path)) return 0;
        return Answer(wxDirExists(wxString(path)));
    });
}

OPAL_FUNC(int) opal_File_Delete(const opal_char* path) {
    return opal::Guarded(0, [&] {
        if (IsNullOrEmpty(path)) return 0;
        const wxString file(path);
        // A directory or a missing file is never handed to the removal.
        if (!wxFileExists(file)) return 0;
        return Answer(wxRemoveFile(file));
    });
}

OPAL_FUNC(int) opal_File_Move(const opal_char* source, const opal_char* target, opal_bool overwrite) {
    return opal::Guarded(0, [&] {
        if (IsNullOrEmpty(source) || IsNullOrEmpty(target)) return 0;
        const wxString from(source);
        if (!wxFileExists(from)) return 0;
        // wxRenameFile copies and removes the source where the system's rename
        // refuses (another volume, or a target to replace).
        return Answer(wxRenameFile(from, wxString(target), overwrite != 0));
    });
}

OPAL_FUNC(int) opal_Directory_CreateDirectory(const opal_char* path) {
    return opal::Guarded(0, [&] {
        // The path with its final backslash is held in a scratch path. A null
        // or empty path leaves it empty and names the current directory; a
        // path too long for it is refused rather than falling back on that.
        wchar_t scratch[opal::fs::kScratchPathCapacity] = L"";
        if (!IsNullOrEmpty(path) && !opal_PathAddBackslash(path, opal::fs::kScratchPathCapacity, scratch)) return 0;

        // Made full as opal_Path_GetFullPath does before anything is created,
        // except that a shortcut stays the file it is: nothing is created
        // through it. The text ends with a separator: all of it is the
        // directory.
        const std::wstring full = opal::fs::FullPath(scratch, opal::fs::Shortcuts::Keep);
        return Answer(wxFileName::Mkdir(wxString(full), 0777, wxPATH_MKDIR_FULL));
    });
}

OPAL_FUNC(int) opal_Directory_GetCurrentDirectory(opal_char* dest, unsigned int capacity) {
    return opal::Guarded(0, [&] {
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
        return Answer(CopyToBuffer(current, dest, capacity));
    });
}

OPAL_FUNC(int) opal_Directory_GetHomeDirectory(opal_char* dest, unsigned int capacity) {
    return opal::Guarded(0, [&] {
        return Answer(CopyIfFits(wxGetHomeDir().ToStdWstring(), dest, capacity));
    });
}
