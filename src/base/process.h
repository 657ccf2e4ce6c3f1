// Facts about the running process and its modules.
#pragma once

#include <windows.h>

#include <string>

namespace opal::process {

// The full file name of a module (null: the process's executable), however
// long; empty when the system gives none.
std::wstring ModuleFileName(HMODULE module);
inline std::wstring ExecutablePath() { return ModuleFileName(nullptr); }

// The first top-level window of the process that is visible and owned by
// no other window, or null. Hidden helper windows and owned dialogs or
// pop-ups (a process may have several) do not count.
HWND FindVisibleWindow(DWORD processId);

}  // namespace opal::process
