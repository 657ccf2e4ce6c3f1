// The tool's lazy binding to OPal.dll: the library is loaded at the first
// call of one of its functions (see delay_import.cmake), so that commands
// which need none of it (temp root, temp list, trace setup, trace test,
// char) run without its load and unload sweeps and its tracer block.

#include <windows.h>

#include <string>

#include "commands.h"
#include "console.h"
#include "base/text.h"

namespace opaltool {

HMODULE LibraryModule() {
    static const HMODULE module = ::LoadLibraryW(L"OPal.dll");
    return module;
}

}  // namespace opaltool

// Called by the stub of an import slot at its first call: the function's
// address, which the stub stores in the slot and jumps to.
extern "C" void* __cdecl opal_tool_resolve(const char* name, void** slot) noexcept {
    const HMODULE module = opaltool::LibraryModule();
    FARPROC address = module ? ::GetProcAddress(module, name) : nullptr;
    if (address == nullptr) {
        // No caller can go on without the function: say why and end.
        const DWORD error = ::GetLastError();
        try {
            const std::string function(name);
            opaltool::PrintError(L"opal: cannot use OPal.dll (" + opal::text::Widen(function, CP_ACP) +
                                 L"): " + opaltool::SystemMessage(error));
        } catch (...) {
        }
        ::ExitProcess(opaltool::kFailed);
    }
    *slot = reinterpret_cast<void*>(address);
    return *slot;
}
