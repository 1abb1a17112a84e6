// Ownership of OpenSSL handles inside the store.
#pragma once

#include <openssl/evp.h>

#include <memory>

namespace storeimpl {

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

}  // namespace storeimpl
