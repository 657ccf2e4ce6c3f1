// The temporary folders as the opal tool shows them.
#pragma once

#include <string>
#include <vector>

namespace opaltool {

// This process's temporary folder (made by a manager with no subfolder) and
// the default root that holds it; false when no folder can be prepared.
bool DefaultTempFolders(std::wstring* root, std::wstring* own);

}  // namespace opaltool
