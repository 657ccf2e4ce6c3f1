// Message boxes for people, and wxWidgets' assertions for the log.

#include <windows.h>

#include <wx/debug.h>
#include <wx/log.h>

#include "base/boundary.h"
#include "base/error_state.h"
#include "opal/opal.h"
#include "opal/tracer.h"
#include "util/alert.h"
#include "util/assertion_hook.h"

namespace opal::util {

void AssertionHook(const wxString& file, int line, const wxString& function, const wxString& condition,
                   const wxString& message) {
    // Runs in the middle of a wxWidgets call, which may go on to read the
    // system's error state; and nothing may unwind back into it.
    const ErrorStatePreserver preserve;
    GuardedVoid([&] {
        wxString text;
        text << L"wxWidgets assert: " << condition << L" failed at " << file << L":" << line << L" in "
             << function << L" with message '" << message << L"'";
        // The text is an argument, never the format: a percent sign in it
        // is reported as it is.
        orvex::trace::WriteErrorReport(&orvex::trace::ModuleTracer(), L"%ls", text.wc_str());
    });
}

void InstallAssertionHook() {
    wxSetAssertHandler(&AssertionHook);
    // No application, so wxWidgets' log target would be a message box.
    wxLog::EnableLogging(false);
}

// The native box that wxSafeShowMessage shows for a Windows application
// with no window of its own. wxWidgets' base library alone (no GUI
// application traits) only prints the message on standard error, which a
// windowed caller has nowhere, so the box is shown here directly.
void ShowAlert(const wchar_t* message, const wchar_t* caption) {
    ::MessageBoxW(nullptr, message ? message : L"", caption ? caption : L"", MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

}  // namespace opal::util

OPAL_FUNC(int) opal_Alert(const opal_char* message, const opal_char* caption) {
    return opal::Guarded(0, [&] {
        opal::util::ShowAlert(message, caption);
        return 0;
    });
}
