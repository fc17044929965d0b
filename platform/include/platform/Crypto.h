// Digests and identifiers for the toolkit: MD5 hex digests (OpenSSL EVP) and version-4 UUIDs.
// Kept here so the toolkit never touches OpenSSL or libuuid directly.
#pragma once
#include <array>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace platform {

// An MD5 digest fed in pieces, for texts that would otherwise be joined only to be hashed.
// Throws std::runtime_error when the digest is unavailable.
class Md5 {
 public:
  using Digest = std::array<unsigned char, 16>;
  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;
  void Update(std::string_view bytes);
  // The digest of everything fed so far; the object is spent afterwards.
  Digest Finish();

 private:
  evp_md_ctx_st* ctx_;
};

struct Crypto {
  // MD5 over the bytes given (callers pass UTF-8 text): 32 lower-case hexadecimal digits.
  static std::string Md5Hex(std::string_view bytes);
  // The same digits of a digest, into a buffer of the caller's.
  static void HexDigits(const Md5::Digest& digest, std::array<char, 32>& out);
  // A new random version-4 UUID, "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx" in lower case.
  // Comes from libuuid; once Random::Seed has been called it is drawn from a stream derived
  // from the seed instead, so seeded runs repeat exactly (without disturbing the game's draws).
  static std::string NewUuid();
};

}  // namespace platform
