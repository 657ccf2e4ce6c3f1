// The load notification and the order in which process-wide items are
// created at load and released at unload.

#include "frame/module.h"

#include <optional>

#include "base/boundary.h"
#include "base/module.h"
#include "locations/support_holder.h"
#include "temp/temp_folder_cleaner.h"
#include "util/assertion_hook.h"
#include "opal/tracer.h"

namespace opal::frame {
namespace {
using opal::GuardedVoid;
std::optional<opal::temp::TempFolderCleaner> g_Cleaner;
}  // namespace

// Each item is created in this order and released in the reverse order, so
// that the tracer, attached last, is gone before the unload sweep reports.
// Every step stands alone: a step that fails (an allocation, say) leaves its
// item absent and the later steps still run; nothing leaves the loader's
// call.
void StartUp() {
    // 1. The module handle is kept by DllMain before this runs.
    // 2. Support-settings holder: assertion hook and wxWidgets logging off.
    GuardedVoid([] { locations::SupportSettings().SetUp(); });
    GuardedVoid([] { opal::util::InstallAssertionHook(); });
    // 3. Temporary-folder prefix.
    GuardedVoid([] { opal::temp::SetDefaultPrefix(); });
    // 4. Stale temporary-folder sweep; without a cleaner nothing is swept.
    GuardedVoid([] { g_Cleaner.emplace(); });
    // 5. Module tracer: this process's settings block, created from the
    //    registry when it is new.
    GuardedVoid([] { orvex::trace::ModuleTracer().Attach(::GetCurrentProcessId()); });
}

void ShutDown() {
    // 5. Module tracer detaches first: reports made from here on write nothing.
    orvex::trace::ModuleTracer().Detach();
    // 4. Sweep again, this process's own folder included.
    GuardedVoid([] { g_Cleaner.reset(); });
    // 3. Temporary-folder prefix released.
    GuardedVoid([] { opal::temp::ReleasePrefix(); });
    // 2. Support-directory settings destroyed.
    GuardedVoid([] { locations::SupportSettings().Release(); });
}

}  // namespace opal::frame

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    switch (reason) {
    // No exception may leave the loader's call, and no step can make the
    // load fail: an item that could not be made is simply absent.
    case DLL_PROCESS_ATTACH:
        opal::SetModuleHandle(instance);
        opal::frame::StartUp();
        break;
    case DLL_PROCESS_DETACH:
        opal::frame::ShutDown();
        break;
    default:
        break;
    }
    return TRUE;
}
