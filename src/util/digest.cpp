#include "util/digest.h"

#include <cstring>

// The MD5_* calls are the digest interface this library is built on; they
// are deprecated in OpenSSL 3 in favour of EVP, with the same result.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include "base/boundary.h"
#include "base/text.h"
#include "opal/opal.h"

namespace opal::util {

static_assert(MD5_DIGEST_LENGTH == std::tuple_size_v<Md5Digest>, "an MD5 digest has 16 bytes");

Md5Digest Md5(std::string_view bytes) {
    Md5Digest digest;
    MD5_CTX context;
    MD5_Init(&context);
    MD5_Update(&context, bytes.data(), bytes.size());
    MD5_Final(digest.data(), &context);
    return digest;
}

}  // namespace opal::util

// The bytes up to the input's terminator.
OPAL_FUNC(void) opal_DoMD5(const char* input, unsigned char* dest) {
    opal::GuardedVoid([&] {
        if (input == nullptr || dest == nullptr) return;
        const opal::util::Md5Digest digest = opal::util::Md5(std::string_view(input, opal::text::Length(input)));
        std::memcpy(dest, digest.data(), digest.size());
    });
}
