// Placeholder of the tracer's interface until the tracer lands: the error
// report that the rest of the library calls, and the module tracer.
#pragma once

namespace orvex::trace {

class Tracer;

// printf-style wide format ("%ls" for wide texts); writes nothing yet.
void WriteErrorReport(Tracer* tracer, const wchar_t* format, ...);

}  // namespace orvex::trace

namespace opal {

// The library's own tracer, attached at load and detached at unload.
orvex::trace::Tracer* ModuleTracer();

}  // namespace opal
