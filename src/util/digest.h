// MD5 digests through OpenSSL's libcrypto.
#pragma once

#include <array>
#include <string_view>

namespace opal::util {

using Md5Digest = std::array<unsigned char, 16>;

// The MD5 digest of the bytes, in RFC 1321's order (first byte first),
// whatever text encoding they carry.
Md5Digest Md5(std::string_view bytes);

}  // namespace opal::util
