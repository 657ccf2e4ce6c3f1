// The temporary folders as the opal tool shows them.
#pragma once

#include <string>

namespace opaltool {

// This process's temporary folder (made by a manager with no subfolder) and
// the default root of the sweeps that holds it (opal::temp::DefaultSweepRoot);
// false when no folder can be prepared.
bool DefaultTempFolders(std::wstring* root, std::wstring* own);

}  // namespace opaltool
