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
      {"?seed=1&seed=9", 9, false, std::nullopt, false},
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

}  // namespace
}  // namespace app
