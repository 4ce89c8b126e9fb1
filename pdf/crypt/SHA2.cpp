/*
 * Computes a SHA-2 digest through the OpenSSL EVP interface, feeding each run to one context in
 * order so that the runs hash as a single message. Any failure in setup, update or finalisation
 * raises an internal error.
 */
#include "pdf/crypt/SHA2.h"
#include "pdf/objects/Error.h"

#include <openssl/evp.h>

#include <memory>

#include "pdf/crypt/Messages.h"
#include "platform/Exception.h"

namespace sarvane::pdf {

namespace {
// Deleter so the context is freed on every path, including the throws below.
struct MdFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
}  // namespace

std::string SHA2(int bits, std::initializer_list<std::string_view> runs) {
  // A bit count other than 256, 384 or 512 leaves md null, and that throws below.
  const EVP_MD* md = bits == 256 ? EVP_sha256() : bits == 384 ? EVP_sha384() : bits == 512 ? EVP_sha512() : nullptr;
  std::unique_ptr<EVP_MD_CTX, MdFree> ctx(EVP_MD_CTX_new());
  if (!md || !ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) throw Error(ErrorCode::Internal, SSHAFailed);
  for (std::string_view run : runs)
    if (!run.empty() && EVP_DigestUpdate(ctx.get(), run.data(), run.size()) != 1) throw Error(ErrorCode::Internal, SSHAFailed);
  // Sized for the largest digest and then cut to what finalisation reports, for example 32 bytes
  // for SHA-256.
  std::string digest(static_cast<size_t>(EVP_MAX_MD_SIZE), '\0');
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(digest.data()), &size) != 1)
    throw Error(ErrorCode::Internal, SSHAFailed);
  digest.resize(size);
  return digest;
}

}  // namespace sarvane::pdf
