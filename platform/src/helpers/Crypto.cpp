// MD5 through OpenSSL's EVP interface and version-4 UUIDs from libuuid (or, in seeded runs,
// from a stream derived from the seed so identifiers repeat with the run).
#include "platform/Crypto.h"

#include <openssl/evp.h>
#include <uuid/uuid.h>

#include <array>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>

#include "RandomInternal.h"
#include "platform/Random.h"

namespace platform {
namespace {

constexpr char kHex[] = "0123456789abcdef";

std::string Hex(const unsigned char* bytes, std::size_t n) {
  std::string out(n * 2, '0');
  for (std::size_t i = 0; i < n; ++i) {
    out[2 * i] = kHex[bytes[i] >> 4];
    out[2 * i + 1] = kHex[bytes[i] & 0xF];
  }
  return out;
}

// Kept apart from the shared source: drawing identifiers must not shift the game's draws.
struct SeededUuidStream {
  std::mutex mutex;
  std::uint64_t generation = 0;
  std::mt19937_64 engine;
};

SeededUuidStream& seededStream() {
  static SeededUuidStream s;
  return s;
}

}  // namespace

std::string Crypto::Md5Hex(std::string_view bytes) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1)
    throw std::runtime_error("MD5 digest unavailable");
  return Hex(digest.data(), length);
}

std::string Crypto::NewUuid() {
  uuid_t id;
  if (Random::IsSeeded()) {
    SeededUuidStream& s = seededStream();
    std::lock_guard lock(s.mutex);
    // Every Seed call restarts this stream too, as it restarts the shared one.
    const std::uint64_t generation = RandomSeedGeneration();
    if (s.generation != generation) {
      // A fixed odd constant separates this stream from the shared one with the same seed.
      s.engine.seed(Random::SeedValue() ^ 0x9E3779B97F4A7C15ull);
      s.generation = generation;
    }
    for (int i = 0; i < 16; i += 8) {
      std::uint64_t v = s.engine();
      for (int b = 0; b < 8; ++b) id[i + b] = static_cast<unsigned char>(v >> (8 * b));
    }
    id[6] = static_cast<unsigned char>((id[6] & 0x0F) | 0x40);  // version 4
    id[8] = static_cast<unsigned char>((id[8] & 0x3F) | 0x80);  // RFC 4122 variant
  } else {
    uuid_generate_random(id);
  }
  char text[37];
  uuid_unparse_lower(id, text);
  return text;
}

}  // namespace platform
