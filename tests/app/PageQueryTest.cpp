// The page's address options: the program's --seed, --autoplay, --stages and --trace, written as
// a query, checked by the flags' own rules; anything wrong gives one message and the defaults.
#include "app/PageQuery.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace app {
namespace {

struct Accepted {
  const char* query;
  std::optional<uint64_t> seed;
  bool autoplay;
  std::optional<int> stages;
  bool trace;
};

TEST(PageQuery, ReadsTheOptionsAsTheFlagsAre) {
  const Accepted cases[] = {
      {"", std::nullopt, false, std::nullopt, false},
      {"?", std::nullopt, false, std::nullopt, false},
      {"?seed=7", 7, false, std::nullopt, false},
      {"seed=18446744073709551615", 18446744073709551615ull, false, std::nullopt, false},
      {"?autoplay=1&stages=3", std::nullopt, true, 3, false},
      {"?stages=2&autoplay=1", std::nullopt, true, 2, false},
      {"?autoplay=0", std::nullopt, false, std::nullopt, false},
      {"?trace=1&seed=1", 1, false, std::nullopt, true},
      {"?seed=1&autoplay=1&stages=1&trace=1", 1, true, 1, true},
      // What a browser's form encoding or a hand-written address may add.
      {"?seed=%34%32", 42, false, std::nullopt, false},
      {"?&seed=5&&trace=1&", 5, false, std::nullopt, true},
  };
  for (const Accepted& c : cases) {
    const PageQueryResult result = ParsePageQuery(c.query);
    EXPECT_EQ(result.error, "") << c.query;
    EXPECT_EQ(result.options.seed, c.seed) << c.query;
    EXPECT_EQ(result.options.autoplay, c.autoplay) << c.query;
    EXPECT_EQ(result.options.stages, c.stages) << c.query;
    EXPECT_EQ(result.options.trace, c.trace) << c.query;
  }
}

struct Refused {
  const char* query;
  const char* says;  // a part of the one message
};

TEST(PageQuery, RefusesABadValueWithOneMessageAndPlaysWithTheDefaults) {
  const Refused cases[] = {
      {"?seed=abc", "seed needs a whole number, got 'abc'"},
      {"?seed=-1", "seed needs a whole number, got '-1'"},
      {"?seed=", "seed needs a whole number, got ''"},
      {"?seed", "seed needs a whole number, got ''"},
      {"?seed=1+2", "seed needs a whole number, got '1 2'"},
      {"?seed=99999999999999999999", "seed needs a whole number"},
      {"?autoplay=1&stages=0", "stages needs a positive whole number, got '0'"},
      {"?autoplay=1&stages=two", "stages needs a positive whole number, got 'two'"},
      {"?stages=2", "stages only goes with autoplay"},
      {"?autoplay=yes", "autoplay needs 1 or 0, got 'yes'"},
      {"?trace=2", "trace needs 1 or 0, got '2'"},
      {"?sead=1", "unknown page option 'sead'"},
      // A bad value anywhere voids the good ones too: a half-understood address would play
      // something nobody asked for.
      {"?seed=4&autoplay=1&stages=x&trace=1", "stages needs a positive whole number, got 'x'"},
      // An option given twice: neither value is taken, whichever comes first.
      {"?seed=1&seed=2", "seed is given more than once"},
      {"?seed=1&seed=1", "seed is given more than once"},
      {"?autoplay=1&stages=2&stages=3", "stages is given more than once"},
      {"?trace=1&autoplay=1&trace=0", "trace is given more than once"},
      {"?autoplay=1&autoplay=1", "autoplay is given more than once"},
      {"?seed=1&%73eed=2", "seed is given more than once"},
  };
  for (const Refused& c : cases) {
    const PageQueryResult result = ParsePageQuery(c.query);
    EXPECT_NE(result.error.find(c.says), std::string::npos) << c.query << ": " << result.error;
    EXPECT_EQ(result.error.find('\n'), std::string::npos) << "one line: " << result.error;
    EXPECT_NE(result.error.find("playing with the defaults"), std::string::npos) << result.error;
    EXPECT_EQ(result.error.find("--"), std::string::npos) << "the page's names: " << result.error;
    EXPECT_FALSE(result.options.seed) << c.query;
    EXPECT_FALSE(result.options.autoplay) << c.query;
    EXPECT_FALSE(result.options.stages) << c.query;
    EXPECT_FALSE(result.options.trace) << c.query;
  }
}

struct Quoted {
  std::string query;
  std::string says;  // the quoted part of the message, exactly
};

// What the address holds is echoed as a short line of plain characters: an address may carry
// any bytes, and megabytes of them.
TEST(PageQuery, QuotesWhatTheAddressHeldEscapedAndShortened) {
  const std::string forty(40, '7');
  const Quoted cases[] = {
      {"?seed=%0A%1B[2J", "got '\\n\\x1b[2J'"},
      {"?seed=%00%7F", "got '\\x00\\x7f'"},
      {"?seed=%09%0D", "got '\\t\\r'"},
      {"?seed=caf%C3%A9", "got 'caf\\xc3\\xa9'"},
      {"?seed=it's", "got 'it\\'s'"},
      {"?seed=a%5Cb", "got 'a\\\\b'"},
      {"?seed=a--b", "got 'a--b'"},
      {"?autoplay=%E2%9C%93", "autoplay needs 1 or 0, got '\\xe2\\x9c\\x93'"},
      {"?%1B%5B31m=1", "unknown page option '\\x1b[31m'"},
      {"?seed=" + forty, "got '" + forty + "'"},
      {"?seed=" + forty + "8", "got '" + forty + "\u2026'"},
      {"?seed=" + std::string(1 << 20, '9'), "got '" + std::string(40, '9') + "\u2026'"},
      {"?" + std::string(100, 'x') + "=1", "option '" + std::string(40, 'x') + "\u2026'"},
      // Forty bytes of the address, escaped: a cut may split a character's bytes.
      {"?seed=" + std::string(39, '1') + "%C3%A9", "got '" + std::string(39, '1') + "\\xc3\u2026'"},
      {"?autoplay=1&stages=%FF" + std::string(50, '2'),
       "stages needs a positive whole number, got '\\xff" + std::string(39, '2') + "\u2026'"},
  };
  for (const Quoted& c : cases) {
    const PageQueryResult result = ParsePageQuery(c.query);
    const std::string shown = c.query.substr(0, 60);
    EXPECT_NE(result.error.find(c.says), std::string::npos) << shown << ": " << result.error;
    EXPECT_LT(result.error.size(), 200u) << shown;
    for (const char ch : result.error) {
      const auto byte = static_cast<unsigned char>(ch);
      // Printable ASCII, and the ellipsis's own bytes.
      EXPECT_TRUE((byte >= 0x20 && byte < 0x7f) || byte == 0xe2 || byte == 0x80 || byte == 0xa6)
          << shown << ": byte " << static_cast<int>(byte) << " in " << result.error;
    }
    EXPECT_FALSE(result.options.seed) << shown;
  }
}

}  // namespace
}  // namespace app
