// The log front's contract: a line shows when its level is at or above the chosen one (default:
// warnings and errors), reaches the one sink whole and without its line break, and the level
// names are exactly the four the command line and the environment accept.
#include "engine/core/Log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Captures every shown line as "<level>: <text>"; restores the level and standard error after.
class LogFixture : public ::testing::Test {
 protected:
  LogFixture() : saved_(GetLogLevel()) {
    SetLogSink([this](LogLevel level, std::string_view line) {
      lines_.push_back(std::string(ToString(level)) + ": " + std::string(line));
    });
  }
  ~LogFixture() override {
    SetLogSink({});
    SetLogLevel(saved_);
  }
  void WriteOneOfEach() {
    LogWrite(LogLevel::Error, "e");
    LogWrite(LogLevel::Warning, "w");
    LogWrite(LogLevel::Info, "i");
    LogWrite(LogLevel::Debug, "d");
  }

  LogLevel saved_;
  std::vector<std::string> lines_;
};

TEST_F(LogFixture, TheDefaultShowsWarningsAndErrorsOnly) {
  SetLogLevel(LogLevel::Warning);  // what a fresh process starts with, checked below
  WriteOneOfEach();
  EXPECT_THAT(lines_, ElementsAre("error: e", "warning: w"));
}

TEST(Log, AFreshProcessStartsAtWarning) {
  // Nothing in the test programs changes the level outside a fixture that restores it.
  EXPECT_EQ(GetLogLevel(), LogLevel::Warning);
}

struct LevelCase {
  LogLevel chosen;
  std::vector<std::string> shown;
};

TEST_F(LogFixture, EachLevelShowsItselfAndEveryLevelAboveIt) {
  const LevelCase cases[] = {
      {LogLevel::Error, {"error: e"}},
      {LogLevel::Warning, {"error: e", "warning: w"}},
      {LogLevel::Info, {"error: e", "warning: w", "info: i"}},
      {LogLevel::Debug, {"error: e", "warning: w", "info: i", "debug: d"}},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(std::string(ToString(c.chosen)));
    lines_.clear();
    SetLogLevel(c.chosen);
    WriteOneOfEach();
    EXPECT_EQ(lines_, c.shown);
  }
}

TEST_F(LogFixture, FormattedAndStreamedLinesArriveWholeWithoutTheirLineBreak) {
  LogF(LogLevel::Warning, "popfield: %s: %d files\n", "save", 3);
  Log(LogLevel::Error) << "ad SDK: " << 2.5 << " s" << '\n';
  LogWrite(LogLevel::Warning, "no break");
  // Only the one trailing break goes: a blank line asked for on purpose stays.
  LogWrite(LogLevel::Warning, "two\n\n");
  EXPECT_THAT(lines_, ElementsAre("warning: popfield: save: 3 files", "error: ad SDK: 2.5 s",
                                  "warning: no break", "warning: two\n"));
}

// Counts how often it is turned into text.
struct Counted {
  int* conversions;
};
std::ostream& operator<<(std::ostream& out, const Counted& counted) {
  ++*counted.conversions;
  return out << "counted";
}

TEST_F(LogFixture, AHiddenStreamedLineIsNeitherWrittenNorFormatted) {
  SetLogLevel(LogLevel::Warning);
  int conversions = 0;
  Log(LogLevel::Debug) << "find refer " << Counted{&conversions};
  EXPECT_EQ(conversions, 0);
  Log(LogLevel::Warning) << Counted{&conversions};
  EXPECT_EQ(conversions, 1);
  EXPECT_THAT(lines_, ElementsAre("warning: counted"));
}

TEST(Log, LevelNamesAreExactlyTheFourAccepted) {
  const std::pair<const char*, std::optional<LogLevel>> cases[] = {
      {"error", LogLevel::Error}, {"warning", LogLevel::Warning}, {"info", LogLevel::Info},
      {"debug", LogLevel::Debug}, {"DEBUG", std::nullopt},        {"warn", std::nullopt},
      {"", std::nullopt},         {"debug ", std::nullopt},       {"3", std::nullopt},
  };
  for (const auto& [text, level] : cases) EXPECT_EQ(ParseLogLevel(text), level) << text;
  for (LogLevel level : {LogLevel::Error, LogLevel::Warning, LogLevel::Info, LogLevel::Debug})
    EXPECT_EQ(ParseLogLevel(ToString(level)), level);
  EXPECT_EQ(BadLogLevelMessage("--log-level", "loud"),
            "--log-level needs one of error, warning, info, debug, got 'loud'");
}

}  // namespace
}  // namespace engine
