// Digests and identifiers for the toolkit: MD5 hex digests (OpenSSL EVP) and version-4 UUIDs.
// Kept here so the toolkit never touches OpenSSL or libuuid directly.
#pragma once
#include <string>
#include <string_view>

namespace platform {

struct Crypto {
  // MD5 over the bytes given (callers pass UTF-8 text): 32 lower-case hexadecimal digits.
  static std::string Md5Hex(std::string_view bytes);
  // A new random version-4 UUID, "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx" in lower case.
  // Comes from libuuid; once Random::Seed has been called it is drawn from a stream derived
  // from the seed instead, so seeded runs repeat exactly (without disturbing the game's draws).
  static std::string NewUuid();
};

}  // namespace platform
