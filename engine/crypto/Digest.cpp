/*
 * Computes digests with one-shot libcrypto calls into fixed-size arrays. The hex functions wrap
 * the raw ones, so a libcrypto failure travels up as an empty optional and then as an empty
 * string.
 */
#include "engine/crypto/Digest.h"

#include <openssl/evp.h>

namespace engine {

std::optional<Md5Digest> Md5(std::string_view data) {
  Md5Digest digest{};
  unsigned int length = 0;
  // A length other than the array's 16 bytes counts as failure too, so no partly filled digest is
  // returned.
  if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_md5(), nullptr) != 1 ||
      length != digest.size()) {
    return std::nullopt;
  }
  return digest;
}

std::optional<Sha256Digest> HmacSha256(std::string_view key, std::string_view message) {
  Sha256Digest digest{};
  size_t length = 0;
  // EVP_Q_mac returns null on failure; the digest size passed in bounds what it may write.
  const unsigned char* result =
      EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key.data(), key.size(),
                reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                digest.data(), digest.size(), &length);
  if (result == nullptr || length != digest.size()) return std::nullopt;
  return digest;
}

std::string ToHex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) {
    // High nibble first: 0xa7 gives 'a', then '7'.
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0f];
  }
  return out;
}

std::string Md5Hex(std::string_view data) {
  const std::optional<Md5Digest> digest = Md5(data);
  return digest ? ToHex(*digest) : std::string();
}

std::string HmacSha256Hex(std::string_view key, std::string_view message) {
  const std::optional<Sha256Digest> digest = HmacSha256(key, message);
  return digest ? ToHex(*digest) : std::string();
}

}  // namespace engine
