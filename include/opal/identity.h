/// \file opal/identity.h
/// \brief Unique identifiers of the class interface: new UUIDs from the
/// system's UUID service, in binary or text form. None of them throws, and
/// each may be called from several threads at once.
///
/// The text forms pass standard strings, so a caller module must share the
/// GCC runtime (libstdc++-6.dll, libgcc_s_dw2-1.dll) with OPal.dll.
#ifndef OPAL_IDENTITY_H
#define OPAL_IDENTITY_H

#if !defined(__cplusplus) || __cplusplus < 201703L
#error "opal/identity.h is a C++17 header: compile with -std=c++17 or later"
#endif

#include <string>

#include "opal/opal.h"

namespace orvex {
/// Platform services of the class interface: unique identifiers.
namespace platform {

/// \brief A new identifier's 16 bytes, as the system's GUID record lies in
/// memory (the first three fields little-endian).
/// \param destination Receives the 16 bytes; nothing is written on failure.
/// \return 1, also for an identifier unique to this computer only; 0 for a
/// null destination or when no identifier can be made.
OPAL_API int CreateUID(unsigned char* const destination);

/// \brief A new identifier in the system's text form: 36 characters,
/// lower-case hexadecimal in groups of 8-4-4-4-12 joined by hyphens, no
/// braces.
/// \return The text; empty on any failure, an identifier unique to this
/// computer only included.
OPAL_API std::string CreateUniqueStringA();
/// \brief CreateUniqueStringA() as a wide string.
/// \return The text; empty on any failure.
OPAL_API std::wstring CreateUniqueStringW();

}  // namespace platform
}  // namespace orvex

#endif  // OPAL_IDENTITY_H
