// The C boundary. No exception may unwind into a caller of a flat export
// (a C program has no handler for it) or out of the loader's notification:
// each export runs its body through Guarded, which turns any exception into
// the export's failure answer.
#pragma once

#include <utility>

namespace opal {

template <typename Result, typename Body>
Result Guarded(Result failure, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return failure;
    }
}

// For exports that answer nothing.
template <typename Body>
void GuardedVoid(Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (...) {
    }
}

}  // namespace opal
