// Placeholder until the tracer lands; replaced whole by it.
#include "trace/tracer.h"

#include "opal/opal.h"

namespace orvex::trace {
void WriteErrorReport(Tracer*, const wchar_t*, ...) {}
}  // namespace orvex::trace

namespace opal {
orvex::trace::Tracer* ModuleTracer() { return nullptr; }
}  // namespace opal

OPAL_FUNC(void*) opal_GetTracerMemBlock(void) { return nullptr; }
