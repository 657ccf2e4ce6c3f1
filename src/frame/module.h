// The library's own module and its process-wide lifetime.
#pragma once

#include <windows.h>

namespace opal::frame {

// The handle the loader gave this library at process attach.
HMODULE ModuleHandle();

// Start-up and shutdown of the process-wide items, in their fixed order.
void StartUp();
void ShutDown();

}  // namespace opal::frame
