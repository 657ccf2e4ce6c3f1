// The library's process-wide lifetime.
#pragma once

namespace opal::frame {

// Start-up and shutdown of the process-wide items, in their fixed order.
void StartUp();
void ShutDown();

}  // namespace opal::frame
