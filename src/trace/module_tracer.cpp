// The tracer of the module that links this library.

#include "opal/tracer.h"

namespace orvex::trace::detail {

// Constant-initialised: it holds nothing before the module attaches it, and
// its destructor at unload finds it detached already.
Tracer g_ModuleTracer{Tracer::Unattached{}};

}  // namespace orvex::trace::detail
