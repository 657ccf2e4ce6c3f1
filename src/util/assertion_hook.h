// wxWidgets' failed assertions become error reports of the module tracer:
// nothing is shown and nothing stops.
#pragma once

#include <wx/string.h>

namespace opal::util {

// The handler installed in wxTheAssertHandler: reports
// "wxWidgets assert: COND failed at FILE:LINE in FUNC with message 'MSG'".
void AssertionHook(const wxString& file, int line, const wxString& function, const wxString& condition,
                   const wxString& message);

// Load step: the hook becomes wxWidgets' assertion handler and wxWidgets'
// logging is switched off for the whole process.
void InstallAssertionHook();

}  // namespace opal::util
