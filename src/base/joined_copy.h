// The bounded copy of a result made of several pieces (a path, a separator,
// a name), written straight into the caller's buffer without building the
// whole text first.
#pragma once

#include <initializer_list>
#include <string_view>

namespace opal {

// CopyToBuffer of the pieces joined: the same answers and the same buffer
// rules (nothing truncated, the empty text when the result does not fit, a
// null `dest` never written). A piece may lie inside `dest`; the result is
// then assembled elsewhere first.
bool CopyJoined(std::initializer_list<std::wstring_view> pieces, wchar_t* dest, unsigned capacity);

}  // namespace opal
