// The export that hands out the block of OPal.dll's module tracer.

#include "opal/opal.h"
#include "opal/tracer.h"

OPAL_FUNC(void*) opal_GetTracerMemBlock(void) { return orvex::trace::ModuleTracer().GetBlock(); }
