// MD5 through OpenSSL's EVP interface and version-4 UUIDs from libuuid (or, in seeded runs,
// from a stream derived from the seed so identifiers repeat with the run).
#include "platform/Crypto.h"

#include <openssl/evp.h>
#include <uuid/uuid.h>

#include <algorithm>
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

// Fetched once: an implicit fetch on every digest (EVP_md5() in EVP_DigestInit_ex) searches
// the providers' tables each time, which cost more than hashing a report's key.
const EVP_MD* Md5Algorithm() {
  static EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
  return md;
}

[[noreturn]] void Md5Unavailable() { throw std::runtime_error("MD5 digest unavailable"); }

}  // namespace

Md5::Md5() : ctx_(EVP_MD_CTX_new()) {
  const EVP_MD* md = Md5Algorithm();
  if (!ctx_ || !md || EVP_DigestInit_ex2(ctx_, md, nullptr) != 1) {
    EVP_MD_CTX_free(ctx_);
    Md5Unavailable();
  }
}

Md5::~Md5() { EVP_MD_CTX_free(ctx_); }

void Md5::Update(std::string_view bytes) {
  if (EVP_DigestUpdate(ctx_, bytes.data(), bytes.size()) != 1) Md5Unavailable();
}

Md5::Digest Md5::Finish() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> full{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx_, full.data(), &length) != 1 || length != 16) Md5Unavailable();
  Digest digest;
  std::copy_n(full.begin(), digest.size(), digest.begin());
  return digest;
}

void Crypto::HexDigits(const Md5::Digest& digest, std::array<char, 32>& out) {
  for (std::size_t i = 0; i < digest.size(); ++i) {
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 0xF];
  }
}

std::string Crypto::Md5Hex(std::string_view bytes) {
  Md5 md5;
  md5.Update(bytes);
  std::array<char, 32> hex;
  HexDigits(md5.Finish(), hex);
  return std::string(hex.data(), hex.size());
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
