// The process's support-directory settings: the support directory (by
// default the folder of OPal.dll itself) and the CMap, colour-profile and
// font directories, whose defaults lie below it.
#pragma once

#include <array>
#include <mutex>
#include <string>

#include <wx/string.h>

#include "fs/path.h"

namespace opal::locations {

// A path built in the library's own storage: 259 characters and the terminator.
using ScratchPath = std::array<wchar_t, fs::kScratchPathCapacity>;

class SupportDirectorySettings {
public:
    // The process's object, created and given its default support directory
    // at the first call; it lives in the support-settings holder until the
    // library is unloaded.
    static SupportDirectorySettings& Instance();

    // Every operation holds the object's lock and answers a copy, so a
    // reader never sees a string that another thread is replacing.
    std::wstring GetSupportDirectory() const;
    void SetSupportDirectory(const wxString& path);
    // The stored text, or the default below the support directory, computed
    // again at each read; empty when the default does not fit a scratch path.
    std::wstring GetCMapDirectory();
    void SetCMapDirectory(const wxString& path);
    std::wstring GetColorProfileDirectory();
    void SetColorProfileDirectory(const wxString& path);
    std::wstring GetFontDirectory() const;
    void SetFontDirectory(const wxString& path);

private:
    SupportDirectorySettings() = default;
    // Seeks the default support directory, once.
    void InitSupportDirectory();

    wxString m_SupportDirectory;
    wxString m_CMapDirectory;
    wxString m_ColorProfileDirectory;
    wxString m_FontDirectory;
    wxString m_DefaultCMapDirectory;
    wxString m_DefaultColorProfileDirectory;
    bool m_Initialised = false;
    mutable std::mutex m_Lock;
};

}  // namespace opal::locations
