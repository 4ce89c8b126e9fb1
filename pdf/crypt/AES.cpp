/*
 * Wraps OpenSSL's EVP cipher calls for the AES modes that the security handler needs. Each
 * operation picks its cipher from the key length through CipherFor, then takes this thread's
 * context from CachedContext. That context redoes the key schedule only when the cipher, direction
 * or key differ from the previous call; otherwise it takes just the new IV. Run makes one unpadded
 * pass, and the IV-prefixed functions add or strip PKCS#7 padding around it, while the append form
 * lets OpenSSL pad. Random IVs come from a per-thread pool that is refilled 4096 bytes at a time.
 */
#include "pdf/crypt/AES.h"
#include "pdf/objects/Error.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include "pdf/crypt/Messages.h"
#include "platform/Exception.h"

namespace sarvane::pdf {

namespace {

// Lets unique_ptr release a context through EVP_CIPHER_CTX_free.
struct CtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// A 16-byte key selects AES-128 and a 32-byte key selects AES-256. Any other length, such as 24
// bytes, throws instead of falling back to AES-192.
const EVP_CIPHER* CipherFor(std::string_view key, bool cbc) {
  if (key.size() == 16) return cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
  if (key.size() == 32) return cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
  throw Error(ErrorCode::Internal, SAESInvalidKeyLength);
}

const unsigned char* Bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* Bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

// The cipher context of this thread, kept with its key schedule: a
// document's objects are encrypted one after another with one key (AES-256)
// or few, and setting a key up costs more than a small object's data.
class CachedContext {
 public:
  EVP_CIPHER_CTX* Ready(const EVP_CIPHER* cipher, std::string_view key, std::string_view iv, bool encrypt,
                        bool padding) {
    if (!ctx_) ctx_.reset(EVP_CIPHER_CTX_new());
    if (!ctx_) throw Error(ErrorCode::Internal, SAESFailed);
    // An empty IV is passed as null, which is what the ECB calls use, since ECB takes no IV.
    const unsigned char* ivBytes = iv.empty() ? nullptr : Bytes(iv);
    // key_ holds a copy of the key bytes, so a different key of the same length still forces a
    // full setup.
    const bool sameKey = cipher == cipher_ && encrypt == encrypt_ && key == key_;
    // With the cipher and key left out, a context keeps its key schedule and
    // takes only the new IV.
    const int ok = sameKey ? EVP_CipherInit_ex(ctx_.get(), nullptr, nullptr, nullptr, ivBytes, encrypt ? 1 : 0)
                           : EVP_CipherInit_ex(ctx_.get(), cipher, nullptr, Bytes(key), ivBytes, encrypt ? 1 : 0);
    // Clearing cipher_ makes the next call do a full setup rather than trust a context that is in
    // an unknown state.
    if (ok != 1) {
      cipher_ = nullptr;
      throw Error(ErrorCode::Internal, SAESFailed);
    }
    cipher_ = cipher;
    encrypt_ = encrypt;
    key_.assign(key);
    // Padding is set on every call because the cached context may come from a call that used the
    // other setting.
    EVP_CIPHER_CTX_set_padding(ctx_.get(), padding ? 1 : 0);
    return ctx_.get();
  }

 private:
  CtxPtr ctx_;
  const EVP_CIPHER* cipher_ = nullptr;
  bool encrypt_ = false;
  std::string key_;
};

// thread_local gives each thread its own context and remembered key, so calls on different threads
// never share one.
thread_local CachedContext cachedContext;

// One pass of the cipher over whole blocks (no padding), appended to out.
void Run(bool encrypt, const EVP_CIPHER* cipher, std::string_view key, std::string_view iv,
         std::string_view in, std::string& out) {
  EVP_CIPHER_CTX* ctx = cachedContext.Ready(cipher, key, iv, encrypt, false);
  // Output is appended after whatever out already holds, which keeps the IV that AESEncryptWithIV
  // places in front.
  const size_t at = out.size();
  out.resize(at + in.size());
  int written = 0;
  // Empty input skips Update, but Final still runs. With padding off, Final succeeds only on whole
  // blocks, so callers cut their input to a multiple of 16 first.
  if (!in.empty() && EVP_CipherUpdate(ctx, Bytes(out) + at, &written, Bytes(in), static_cast<int>(in.size())) != 1)
    throw Error(ErrorCode::Internal, SAESFailed);
  int last = 0;
  if (EVP_CipherFinal_ex(ctx, Bytes(out) + at + written, &last) != 1) throw Error(ErrorCode::Internal, SAESFailed);
  // For whole blocks with padding off, written plus last equals in.size().
  out.resize(at + static_cast<size_t>(written + last));
}

}  // namespace

std::string AESEncryptWithIV(std::string_view key, std::string_view iv, std::string_view data) {
  // pad is always between 1 and 16. For example, 20 bytes get 12 bytes of value 12, making 32; 16
  // bytes get a full extra block of value 16.
  const size_t pad = kAESBlockSize - data.size() % kAESBlockSize;
  std::string padded;
  padded.reserve(data.size() + pad);
  padded.append(data);
  padded.append(pad, static_cast<char>(pad));
  std::string out(iv);
  out.reserve(iv.size() + padded.size());
  Run(true, CipherFor(key, true), key, iv, padded, out);
  return out;
}

void AppendAESEncryptedWithIV(std::string& out, std::string_view key, std::string_view iv, std::string_view data) {
  // Padding is on here, unlike in Run, so OpenSSL adds the PKCS#7 bytes itself and the result is
  // laid out as AESEncryptWithIV's.
  EVP_CIPHER_CTX* ctx = cachedContext.Ready(CipherFor(key, true), key, iv, true, true);
  out.reserve(out.size() + AESEncryptedSize(data.size()));
  out.append(iv);
  // Through a small buffer that stays in the cache; the cipher's own
  // PKCS#7 padding ends it.
  unsigned char piece[64 * 1024 + kAESBlockSize];
  constexpr size_t kPiece = 64 * 1024;
  int written = 0;
  // The data goes in 64 KiB parts. Update can release up to a block more than it takes in, and the
  // extra kAESBlockSize in piece leaves room for that.
  for (size_t at = 0; at < data.size(); at += kPiece) {
    const std::string_view part = data.substr(at, kPiece);
    if (EVP_CipherUpdate(ctx, piece, &written, Bytes(part), static_cast<int>(part.size())) != 1)
      throw Error(ErrorCode::Internal, SAESFailed);
    out.append(reinterpret_cast<const char*>(piece), static_cast<size_t>(written));
  }
  // Final writes the padded last block at the start of piece.
  if (EVP_CipherFinal_ex(ctx, piece, &written) != 1) throw Error(ErrorCode::Internal, SAESFailed);
  out.append(reinterpret_cast<const char*>(piece), static_cast<size_t>(written));
}

std::string AESDecryptWithIV(std::string_view key, std::string_view data) {
  // Anything shorter than the IV plus one block, such as 31 bytes, decrypts to an empty string.
  if (data.size() < 2 * kAESBlockSize) return std::string();
  const std::string_view iv = data.substr(0, kAESBlockSize);
  std::string_view body = data.substr(kAESBlockSize);
  // A trailing part block is cut off. For example, 51 bytes leave a body of 35, which is trimmed
  // to 32.
  body = body.substr(0, body.size() - body.size() % kAESBlockSize);
  std::string out;
  Run(false, CipherFor(key, true), key, iv, body, out);
  // The body is at least one block here, so out is never empty. The padding is stripped only when
  // the last byte is 1 to 16 and every one of the final pad bytes equals it.
  const size_t pad = static_cast<unsigned char>(out.back());
  if (pad >= 1 && pad <= kAESBlockSize) {
    bool valid = true;
    for (size_t k = out.size() - pad; k < out.size(); ++k) valid = valid && static_cast<unsigned char>(out[k]) == pad;
    if (valid) out.resize(out.size() - pad);
  }
  return out;
}

std::string AESCBCNoPadding(bool encrypt, std::string_view key, std::string_view iv, std::string_view data) {
  std::string out;
  // The data is cut to whole blocks so that Run's unpadded pass can finish.
  Run(encrypt, CipherFor(key, true), key, iv, data.substr(0, data.size() - data.size() % kAESBlockSize), out);
  return out;
}

std::string AESECBBlock(bool encrypt, std::string_view key, std::string_view block) {
  std::string out;
  // ECB takes no IV, and only the first 16 bytes of block are used.
  Run(encrypt, CipherFor(key, false), key, std::string_view(), block.substr(0, kAESBlockSize), out);
  return out;
}

std::string AESRandomIV() {
  // Drawn from the generator in batches: one call per object cost more than
  // the encryption of most objects.
  thread_local unsigned char pool[4096];
  // used starts at the full pool size, so the first call fills the pool. Each fill then serves 256
  // IVs.
  thread_local size_t used = sizeof pool;
  // The pool refills when fewer than 16 unused bytes remain. Because 4096 is a multiple of 16,
  // every byte is used exactly once.
  if (used + kAESBlockSize > sizeof pool) {
    if (RAND_bytes(pool, sizeof pool) != 1) throw Error(ErrorCode::Internal, SRandomFailed);
    used = 0;
  }
  std::string iv(reinterpret_cast<const char*>(pool + used), kAESBlockSize);
  used += kAESBlockSize;
  return iv;
}

std::string CryptoRandomBytes(size_t count) {
  std::string bytes(count, '\0');
  // A count of zero skips the generator and returns an empty string.
  if (count > 0 && RAND_bytes(Bytes(bytes), static_cast<int>(count)) != 1) throw Error(ErrorCode::Internal, SRandomFailed);
  return bytes;
}

}  // namespace sarvane::pdf
