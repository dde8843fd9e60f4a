/*
 * Checks the hex digests of MD5 and HMAC-SHA256 against published vectors, and the byte-to-hex
 * conversion by itself. The vector tests walk a table of inputs and expected strings, so a wrong
 * digest and a wrong hex form fail the same comparison. Further checks cover bytes beyond ASCII,
 * an embedded NUL and the order of key and message.
 */
#include "engine/crypto/Digest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct DigestCase {
  std::string input;
  std::string hex;
};

// The test suite of RFC 1321, appendix A.5.
TEST(Md5Test, MatchesTheReferenceVectors) {
  const std::vector<DigestCase> cases = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
       "0",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const DigestCase& c : cases) {
    EXPECT_EQ(engine::Md5Hex(c.input), c.hex) << '"' << c.input << '"';
  }
}

// The length 3 given to std::string matters: without it the literal would end at the NUL and both
// sides would hash "a".
TEST(Md5Test, DigestsTextAsItsUtf8BytesIncludingNul) {
  EXPECT_EQ(engine::Md5Hex("\xC3\xA9"), "66ddcd97cfdeabb2f6fb8a999b4bc76f");  // "é"
  // An embedded NUL is part of the data, not its end.
  EXPECT_NE(engine::Md5Hex(std::string("a\0b", 3)), engine::Md5Hex("a"));
}

TEST(HexTest, WritesTwoLowerCaseDigitsPerByteKeepingLeadingZeros) {
  // 0x00, 0x0f and 0x01 would come out short if leading zeros were dropped; 0xa0 and 0xff show the
  // letter case.
  const std::vector<std::uint8_t> bytes = {0x00, 0x0f, 0xa0, 0xff, 0x01};
  EXPECT_EQ(engine::ToHex(bytes), "000fa0ff01");
  EXPECT_EQ(engine::ToHex({}), "");
}

// RFC 4231 test cases 1, 2 and 6 (a key longer than the block is hashed first).
TEST(HmacSha256Test, MatchesTheReferenceVectors) {
  struct HmacCase {
    std::string key;
    std::string message;
    std::string hex;
  };
  // SHA-256 works on blocks of 64 bytes, so the keys of 20 and 4 bytes fit and the one of 131 does
  // not.
  const std::vector<HmacCase> cases = {
      {std::string(20, '\x0b'), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (const HmacCase& c : cases) {
    EXPECT_EQ(engine::HmacSha256Hex(c.key, c.message), c.hex) << c.message;
  }
}

TEST(HmacSha256Test, KeyAndMessageAreNotInterchangeable) {
  EXPECT_NE(engine::HmacSha256Hex("key", "message"), engine::HmacSha256Hex("message", "key"));
}

}  // namespace
