// The library's own module handle, kept at process attach.
#pragma once

#include <windows.h>

namespace opal {

// The handle the loader gave this library at process attach (null in a
// program that links the library's parts statically).
HMODULE ModuleHandle();

// Kept by the load notification before anything else runs.
void SetModuleHandle(HMODULE module);

}  // namespace opal
