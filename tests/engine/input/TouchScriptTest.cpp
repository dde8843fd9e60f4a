// Touch script files: what a good one gives, and one clear line (file, index, field) for each
// kind of mistake.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/input/TouchScript.h"
#include "support/TempDir.h"

namespace engine {
namespace {

TEST(TouchScriptTest, AGoodScriptKeepsItsTouchesInOrder) {
  auto script = ParseTouchScript(R"([
      {"t": 0, "x": 270, "y": 800, "action": "down"},
      {"t": 0.2, "x": 280.5, "y": 600, "action": "move"},
      {"t": 0.2, "x": 281, "y": 590, "action": "up"},
      {"t": 1, "x": 10, "y": 10, "action": "down", "finger": 3}])",
                                 "throw.json");
  // Stops the test on a failed parse, so the checks below never look into a result that holds no
  // script.
  ASSERT_TRUE(script) << script.Error().message;
  ASSERT_EQ(script->touches.size(), 4u);
  // Touches 1 and 2 share the time 0.2, which is allowed; file order decides, so the move stays
  // ahead of the up.
  EXPECT_EQ(script->touches[1].action, TouchAction::Move);
  EXPECT_EQ(script->touches[1].position, glm::vec2(280.5f, 600));
  EXPECT_DOUBLE_EQ(script->touches[2].t, 0.2);
  // Only this touch names its finger. One that leaves it out belongs to finger 0, as the messages
  // in the next test show.
  EXPECT_EQ(script->touches[3].finger, 3);
  // An empty list is a valid script, not a mistake.
  EXPECT_TRUE(ParseTouchScript("[]", "empty-list.json"));
}

// A press of Back needs no position and belongs to no finger: it may come while a finger is down.
TEST(TouchScriptTest, ABackPressNeedsNoPositionAndComesBetweenAFingersTouches) {
  auto script = ParseTouchScript(R"([
      {"t": 0, "x": 270, "y": 800, "action": "down"},
      {"t": 0.5, "action": "back"},
      {"t": 1, "x": 270, "y": 800, "action": "up"}])",
                                 "back.json");
  ASSERT_TRUE(script) << script.Error().message;
  ASSERT_EQ(script->touches.size(), 3u);
  EXPECT_EQ(script->touches[1].action, TouchAction::Back);
  EXPECT_DOUBLE_EQ(script->touches[1].t, 0.5);
}

TEST(TouchScriptTest, EachMistakeIsOneLineNamingFileIndexAndField) {
  struct Case {
    const char* name;
    const char* text;
    const char* message;  // the whole line
  };
  const Case cases[] = {
      {"not JSON", "[{\"t\": 0,", "s.json: line 1, column 10: "},
      {"not a list", R"({"t": 0})", "s.json: expected a list of touches, got {\"t\":0}"},
      {"not an object", R"([[0, 1, 2]])",
       "s.json: [0]: expected an object with fields, got [0,1,2]"},
      {"time missing", R"([{"x": 1, "y": 2, "action": "down"}])",
       "s.json: [0].t: missing required field"},
      {"time not a number", R"([{"t": "soon", "x": 1, "y": 2, "action": "down"}])",
       "s.json: [0].t: expected a number, got \"soon\""},
      {"negative time", R"([{"t": -1, "x": 1, "y": 2, "action": "down"}])",
       "s.json: [0].t: must be 0 or more seconds"},
      {"time going back",
       R"([{"t": 1, "x": 1, "y": 2, "action": "down"}, {"t": 0.5, "x": 1, "y": 2, "action": "up"}])",
       "s.json: [1].t: must not be earlier than the touch before it (1 s)"},
      {"y missing", R"([{"t": 0, "x": 1, "action": "down"}])",
       "s.json: [0].y: missing required field"},
      {"unknown action", R"([{"t": 0, "x": 1, "y": 2, "action": "tap"}])",
       "s.json: [0].action: unknown name \"tap\" (one of: down, move, up, cancel, back)"},
      {"back with a position", R"([{"t": 0, "x": 1, "y": 2, "action": "back"}])",
       "s.json: [0].x: unknown field"},
      {"misspelt field", R"([{"t": 0, "x": 1, "y": 2, "action": "down", "fingr": 1}])",
       "s.json: [0].fingr: unknown field (did you mean \"finger\"?)"},
      {"time past any run", R"([{"t": 1e308, "x": 1, "y": 2, "action": "down"}])",
       "s.json: [0].t: must not be later than 86400 s (the longest a script may last), got "
       "1e+308 s"},
      {"negative finger", R"([{"t": 0, "x": 1, "y": 2, "action": "down", "finger": -2}])",
       "s.json: [0].finger: must be 0 or more"},
      {"up before down", R"([{"t": 0, "x": 1, "y": 2, "action": "up"}])",
       "s.json: [0].action: finger 0 is not down"},
      {"down twice",
       R"([{"t": 0, "x": 1, "y": 2, "action": "down"}, {"t": 0, "x": 1, "y": 2, "action": "move"},
           {"t": 0, "x": 1, "y": 2, "action": "down"}])",
       "s.json: [2].action: finger 0 is already down"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto script = ParseTouchScript(c.text, "s.json");
    ASSERT_FALSE(script);
    const std::string& message = script.Error().message;
    EXPECT_EQ(message.find('\n'), std::string::npos);
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
  }
}

TEST(TouchScriptTest, TouchesPastTheGivenEndAreRefused) {
  TouchScriptLimits limits;
  limits.maxSeconds = 2;
  // The expected message repeats this text in brackets, so a refusal says which limit was passed.
  limits.maxSecondsWhy = "the end of the run";
  // The time of the up is filled in as text, to try the same two touches exactly at the limit and
  // just beyond it.
  const char* tap = R"([{"t": 2, "x": 1, "y": 2, "action": "down"},
                        {"t": %s, "x": 1, "y": 2, "action": "up"}])";
  // Must hold the whole filled-in script: snprintf cuts off what does not fit, and the parse would
  // then fail for another reason.
  char text[256];
  std::snprintf(text, sizeof text, tap, "2");
  EXPECT_TRUE(ParseTouchScript(text, "s.json", limits)) << "a touch at the very end still plays";
  std::snprintf(text, sizeof text, tap, "2.001");
  auto late = ParseTouchScript(text, "s.json", limits);
  ASSERT_FALSE(late);
  EXPECT_EQ(late.Error().message,
            "s.json: [1].t: must not be later than 2 s (the end of the run), got 2.001 s");
}

TEST(TouchScriptTest, FilesOverTheSizeLimitAreRefusedUnread) {
  testsupport::TempDir dir;
  TouchScriptLimits limits;
  limits.maxBytes = 1024;
  // A good script, only too long: blanks are enough to make the point.
  const std::string script = "[" + std::string(2000, ' ') + "]";
  // The temporary stream is closed at the end of this statement, so the text is on file before it
  // is loaded.
  std::ofstream(dir / "long.json") << script;
  // /dev/zero never comes to an end, so a loader that read everything first and checked the size
  // afterwards would not return.
  for (const auto& file : {dir / "long.json", std::filesystem::path("/dev/zero")}) {
    SCOPED_TRACE(file.string());
    auto loaded = LoadTouchScript(file, limits);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.Error().message,
              file.generic_string() + ": larger than 1 KB; files over that size are refused");
  }
  // The limit also holds for text passed in directly: 2002 characters against 1024.
  EXPECT_FALSE(ParseTouchScript(script, "long.json", limits));
  EXPECT_TRUE(LoadTouchScript(dir / "long.json")) << "the usual limit is far larger";
}

TEST(TouchScriptTest, FilesAreReadAndAMissingOneIsNamed) {
  testsupport::TempDir dir;
  const auto file = dir / "tap.json";
  std::ofstream(file) << R"([{"t": 0.5, "x": 10, "y": 20, "action": "down"}])";
  auto script = LoadTouchScript(file);
  ASSERT_TRUE(script) << script.Error().message;
  EXPECT_EQ(script->touches.size(), 1u);

  auto missing = LoadTouchScript(dir / "none.json");
  ASSERT_FALSE(missing);
  // Looks for the path anywhere in the message and leaves the rest of the wording open.
  EXPECT_NE(missing.Error().message.find((dir / "none.json").string()), std::string::npos);
}

}  // namespace
}  // namespace engine
