// The load notification and the order in which process-wide items are
// created at load and released at unload.

#include "frame/module.h"

#include <optional>

#include "frame/support_holder.h"
#include "temp/temp_folder_cleaner.h"
#include "util/assertion_hook.h"
#include "opal/tracer.h"

namespace opal::frame {
namespace {
HMODULE g_module = nullptr;
std::optional<opal::temp::TempFolderCleaner> g_cleaner;
}  // namespace

HMODULE ModuleHandle() { return g_module; }

// Each item is created in this order and released in the reverse order, so
// that the tracer, attached last, is gone before the unload sweep reports.
void StartUp() {
    // 1. The module handle is kept by DllMain before this runs.
    // 2. Support-settings holder: assertion hook and wxWidgets logging off.
    SupportSettings().SetUp();
    opal::util::InstallAssertionHook();
    // 3. Temporary-folder prefix.
    opal::temp::SetDefaultPrefix();
    // 4. Stale temporary-folder sweep.
    try {
        g_cleaner.emplace();
    } catch (...) {
        // No step can make the load fail; without a cleaner nothing is swept.
    }
    // 5. Module tracer: this process's settings block, created from the
    //    registry when it is new.
    orvex::trace::ModuleTracer().Attach(::GetCurrentProcessId());
}

void ShutDown() {
    // 5. Module tracer detaches first: reports made from here on write nothing.
    orvex::trace::ModuleTracer().Detach();
    // 4. Sweep again, this process's own folder included.
    g_cleaner.reset();
    // 3. Temporary-folder prefix released.
    opal::temp::ReleasePrefix();
    // 2. Support-directory settings destroyed.
    SupportSettings().Release();
}

}  // namespace opal::frame

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    switch (reason) {
    // No exception may leave the loader's call, and no step can make the
    // load fail: an item that could not be made is simply absent.
    case DLL_PROCESS_ATTACH:
        opal::frame::g_module = instance;
        try {
            opal::frame::StartUp();
        } catch (...) {
        }
        break;
    case DLL_PROCESS_DETACH:
        try {
            opal::frame::ShutDown();
        } catch (...) {
        }
        break;
    default:
        break;
    }
    return TRUE;
}
