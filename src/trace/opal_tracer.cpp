// OPal.dll's module tracer and the export that hands out its block.

#include "trace/tracer.h"

#include "opal/opal.h"

namespace opal {
orvex::trace::Tracer* ModuleTracer() { return &orvex::trace::ModuleTracer(); }
}  // namespace opal

OPAL_FUNC(void*) opal_GetTracerMemBlock(void) { return orvex::trace::ModuleTracer().GetBlock(); }
