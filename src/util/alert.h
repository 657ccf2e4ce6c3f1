// Message boxes for people.
#pragma once

namespace opal::util {

// A system message box with the caption as its title and the stop icon,
// modal to the calling thread's windows; returns when it is dismissed. A
// null text counts as the empty text.
void ShowAlert(const wchar_t* message, const wchar_t* caption);

}  // namespace opal::util
