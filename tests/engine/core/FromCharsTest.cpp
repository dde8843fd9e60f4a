#include "engine/core/FromChars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace engine {
namespace {

// The strtod path stands in for std::from_chars where the C++ library has no floating-point
// overloads (the browser build), so on this library it must agree with the standard function
// case by case: where parsing stops, the error, and the value (untouched on failure).
const char* const kCases[] = {
    "1.5",    "-2",     "1e3",    "2.5E-3", ".5",       "5.",
    "0",      "-0",     "1.5abc", "1e",     "1e+",      "3 4",
    "",       " 1",     "+1",     "-",      "abc",      "0x10",
    "-0x1p3", "0X1",    "inf",    "-INF",   "infinity", "nan",
    "-nan",   "nan(1)", "1e400",  "-1e400", "0.1",      "123456789012345678901234567890",
};

template <class T>
void ExpectSameAsStandard(const std::string& text) {
  constexpr T kUntouched = T(-77.25);
  T expected = kUntouched;
  T actual = kUntouched;
  const char* first = text.data();
  const char* last = first + text.size();
  const std::from_chars_result want = std::from_chars(first, last, expected);
  const std::from_chars_result got = FromCharsViaStrtod(first, last, actual);
  EXPECT_EQ(got.ptr - first, want.ptr - first) << '"' << text << '"';
  EXPECT_EQ(got.ec, want.ec) << '"' << text << '"';
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << '"' << text << '"';
  } else {
    EXPECT_EQ(actual, expected) << '"' << text << '"';
    EXPECT_EQ(std::signbit(actual), std::signbit(expected)) << '"' << text << '"';
  }
}

#if defined(__cpp_lib_to_chars)
TEST(FromChars, TheStrtodPathAgreesWithTheStandardForDoubles) {
  for (const char* text : kCases) ExpectSameAsStandard<double>(text);
}

TEST(FromChars, TheStrtodPathAgreesWithTheStandardForFloats) {
  for (const char* text : kCases) ExpectSameAsStandard<float>(text);
  ExpectSameAsStandard<float>("1e39");  // beyond float, within double
}
#endif

TEST(FromChars, ReadsFloatsAndIntegersThroughOneName) {
  double value = 0;
  const std::string text = "0.25";
  const std::from_chars_result r = FromChars(text.data(), text.data() + text.size(), value);
  EXPECT_EQ(r.ec, std::errc());
  EXPECT_EQ(value, 0.25);
  int count = 0;
  const std::string integer = "42x";
  EXPECT_EQ(FromChars(integer.data(), integer.data() + integer.size(), count).ptr,
            integer.data() + 2);
  EXPECT_EQ(count, 42);
}

}  // namespace
}  // namespace engine
