// The tracer as the rest of the library sees it: the tracer's public header
// (opal/tracer.h, also carried by other modules) and the library's own
// module tracer.
#pragma once

#include "opal/tracer.h"

namespace opal {

// The library's own tracer, attached last at load and detached first at
// unload; never null. Pass it to orvex::trace::WriteErrorReport.
orvex::trace::Tracer* ModuleTracer();

}  // namespace opal
