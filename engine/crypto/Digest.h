// Message digests over OpenSSL's libcrypto: MD5 for identifiers a server expects in that form,
// HMAC-SHA256 for deriving one identifier from another without revealing the source.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace engine {

using Md5Digest = std::array<std::uint8_t, 16>;
using Sha256Digest = std::array<std::uint8_t, 32>;

// The bytes of `data` as they are (a UTF-8 text is digested as its UTF-8 bytes). Empty when
// libcrypto cannot compute the digest (out of memory, or MD5 disabled by a FIPS policy).
std::optional<Md5Digest> Md5(std::string_view data);
std::optional<Sha256Digest> HmacSha256(std::string_view key, std::string_view message);

// Two lower-case hexadecimal digits per byte, in order.
std::string ToHex(std::span<const std::uint8_t> bytes);

// The hex forms; "" when the digest could not be computed.
std::string Md5Hex(std::string_view data);
std::string HmacSha256Hex(std::string_view key, std::string_view message);

}  // namespace engine
