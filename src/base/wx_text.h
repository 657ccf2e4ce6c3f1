// wxWidgets strings at the flat interface: the library's subsystems that
// work through wxWidgets copy its strings with the one bounded copy.
#pragma once

#include <wx/string.h>

#include "base/buffer.h"

namespace opal {

inline bool CopyToBuffer(const wxString& text, wchar_t* dest, unsigned capacity) {
    return CopyToBuffer(text.wc_str(), text.length(), dest, capacity);
}

// A flat text argument as a wxWidgets string: null is the empty text.
inline wxString ToWxString(const wchar_t* text) { return text ? wxString(text) : wxString(); }

}  // namespace opal
