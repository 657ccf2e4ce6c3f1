// The tracer of the module that links this library.

#include "opal/tracer.h"

namespace orvex::trace {
namespace {
// Constant-initialised: it holds nothing before the module attaches it, and
// its destructor at unload finds it detached already.
Tracer g_moduleTracer{Tracer::Unattached{}};
}  // namespace

Tracer& ModuleTracer() { return g_moduleTracer; }

}  // namespace orvex::trace
