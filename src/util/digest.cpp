// MD5 digests through OpenSSL's libcrypto.

#include <cstring>

// The MD5_* calls are the digest interface this library is built on; they
// are deprecated in OpenSSL 3 in favour of EVP, with the same result.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include "base/boundary.h"
#include "opal/opal.h"

OPAL_FUNC(void) opal_DoMD5(const char* input, unsigned char* dest) {
    opal::GuardedVoid([&] {
        if (input == nullptr || dest == nullptr) return;
        unsigned char digest[MD5_DIGEST_LENGTH];
        MD5_CTX context;
        MD5_Init(&context);
        MD5_Update(&context, input, std::strlen(input));
        MD5_Final(digest, &context);
        std::memcpy(dest, digest, sizeof digest);
    });
}
