#include "base/module.h"

namespace opal {
namespace {
HMODULE g_ModuleHandle = nullptr;
}  // namespace

HMODULE ModuleHandle() { return g_ModuleHandle; }

void SetModuleHandle(HMODULE module) { g_ModuleHandle = module; }

}  // namespace opal
