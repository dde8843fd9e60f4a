/*
 * Checks the analytics log, from the text of a single line to the file that the social SDK appends
 * to, and the SDK's window visibility callback. Events go through the SDK, which stamps them with
 * an injected clock, writes one JSON object per line and tells its listener. Other tests use the
 * log directly and put obstacles at its path, expecting Append to return false with an error text
 * rather than throw.
 */
#include "platform/social/AppEventLog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../../support/TempDir.h"
#include "platform/social/DesktopSocialSdk.h"

namespace platform {
namespace {

using std::chrono::milliseconds;
using TimePoint = std::chrono::system_clock::time_point;

// A file that cannot be opened gives no lines, so a missing log shows up as a wrong count.
std::vector<std::string> ReadLines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// 2024-05-01T10:00:00Z
const TimePoint kMay1st = TimePoint(std::chrono::seconds(1714557600));

TEST(AppEventLogTest, FormatsTimeNameValueAndParametersInTheirOrder) {
  // "stage" comes before "id" here, so a writer that sorted the parameters by name would fail. The
  // valueToSum key is left out when the event has no value.
  EXPECT_EQ(
      FormatAppEventLine({"try", std::nullopt, {{"stage", "7"}, {"id", "u-1"}}},
                         kMay1st + milliseconds(250)),
      R"({"time":"2024-05-01T10:00:00.250Z","name":"try","params":{"stage":"7","id":"u-1"}})");
  EXPECT_EQ(FormatAppEventLine({"buy", 1.5, {}}, kMay1st),
            R"({"time":"2024-05-01T10:00:00.000Z","name":"buy","valueToSum":1.5,"params":{}})");
  // Before 1970, and text that is not UTF-8: still one line, never an exception.
  const std::string odd =
      FormatAppEventLine({"x\xff", std::nullopt, {{"k", "\xc3"}}}, TimePoint(milliseconds(-1)));
  // The text before the time, {"time":", is 9 characters long. One millisecond before 1970 must
  // round down to the previous second and keep .999, where plain integer division would round
  // towards zero.
  EXPECT_EQ(odd.find("1969-12-31T23:59:59.999Z"), 9u);
  EXPECT_TRUE(nlohmann::json::accept(odd));
}

TEST(AppEventLogTest, EachEventIsOnDiskBeforeTheNextIsLogged) {
  testsupport::TempDir dir;
  const auto file = dir / "data" / "analytics.jsonl";  // the folder is made on the first event
  DesktopSocialSdk sdk({0, ""});
  int tick = 0;
  // The clock moves on one second per call, so the times :00, :01 and :02 below also show that it
  // is read once per event.
  sdk.SetAppEventLog(file, [&] { return kMay1st + std::chrono::seconds(tick++); });
  std::vector<std::string> heard;
  sdk.SetAppEventListener([&](const AppEvent& e) { heard.push_back(e.name); });

  sdk.ActivateApp();
  sdk.LogAppEvent("try", std::nullopt, {{"id", "u"}, {"stage", "7"}});
  // Read while the log is still open: flushed per event.
  ASSERT_EQ(ReadLines(file).size(), 2u);
  sdk.LogAppEvent("clear", std::nullopt, {{"id", "u"}, {"stage", "7"}});
  const auto lines = ReadLines(file);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], R"({"time":"2024-05-01T10:00:00.000Z","name":"activate_app","params":{}})");
  EXPECT_EQ(lines[1],
            R"({"time":"2024-05-01T10:00:01.000Z","name":"try","params":{"id":"u","stage":"7"}})");
  EXPECT_EQ(
      lines[2],
      R"({"time":"2024-05-01T10:00:02.000Z","name":"clear","params":{"id":"u","stage":"7"}})");
  EXPECT_EQ(heard, (std::vector<std::string>{"try", "clear"})) << "activations are not app events";
  EXPECT_EQ(sdk.ActivationCount(), 1);

  // A second run appends.
  DesktopSocialSdk again({0, ""});
  // No clock is passed this time, so the time in the line cannot be foreseen and only the count is
  // checked: three lines from the first run plus one.
  again.SetAppEventLog(file);
  again.LogAppEvent("try", std::nullopt, {});
  EXPECT_EQ(ReadLines(file).size(), 4u);
}

TEST(AppEventLogTest, AnUnwritableLogIsReportedOnceAndTheGameGoesOn) {
  testsupport::TempDir dir;
  // A plain file in place of the parent folder makes creating the folder fail even for root, whom
  // permission bits would not stop.
  std::ofstream(dir / "blocker") << "a file where the folder should be";
  AppEventLog log(dir / "blocker" / "analytics.jsonl");
  EXPECT_FALSE(log.Append({"try", std::nullopt, {}}));
  const std::string first = log.LastError();
  EXPECT_NE(first.find("analytics.jsonl"), std::string::npos) << first;
  EXPECT_FALSE(log.Append({"clear", std::nullopt, {}}));
  // The second failure leaves the first message as it was.
  EXPECT_EQ(log.LastError(), first);
}

TEST(AppEventLogTest, ALinkOrAnythingButAFileAtTheLogsNameIsNeverWrittenThrough) {
  testsupport::TempDir dir;
  const auto target = dir / "elsewhere.txt";
  std::ofstream(target) << "someone else's file\n";
  const auto log = dir / "analytics.jsonl";
  struct Case {
    const char* name;
    // Puts the obstacle at the log's path; it runs after the previous one has been removed.
    std::function<void()> plant;
    const char* error;
  };
  // Writing through the dangling link would create new.txt, which the end of the test looks for.
  // Opening a pipe for writing only normally blocks until a reader comes, so a log that did so
  // would hang here.
  const Case cases[] = {
      {"link to a file", [&] { std::filesystem::create_symlink(target, log); },
       "analytics.jsonl: not written, it is a symbolic link"},
      {"dangling link", [&] { std::filesystem::create_symlink(dir / "new.txt", log); },
       "analytics.jsonl: not written, it is a symbolic link"},
      {"pipe", [&] { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); },
       "analytics.jsonl: not written, it is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes a link itself and not its target, so elsewhere.txt survives for the final check. On
    // the first pass there is nothing to remove, which is not an error.
    std::filesystem::remove(log);
    c.plant();
    AppEventLog events(log);
    EXPECT_FALSE(events.Append({"try", std::nullopt, {{"id", "u"}}}));
    EXPECT_NE(events.LastError().find(c.error), std::string::npos) << events.LastError();
  }
  EXPECT_EQ(ReadLines(target), std::vector<std::string>{"someone else's file"});
  EXPECT_FALSE(std::filesystem::exists(dir / "new.txt"));
}

TEST(DesktopSocialSdkVisibilityTest, HidingAndShowingTheWindowReachTheCallbackOncePerChange) {
  DesktopSocialSdk sdk({0.1, ""});
  std::vector<std::string> heard;
  sdk.SetWindowShown(false);  // before anyone listens: only remembered
  // Leaves the window shown, so the first call after the callback is set repeats the known state
  // and reports nothing.
  sdk.SetWindowShown(true);
  sdk.InitWithVisibility([&] { heard.push_back("init"); },
                         [&](bool shown) { heard.push_back(shown ? "shown" : "hidden"); });
  sdk.SetWindowShown(true);
  sdk.SetWindowShown(false);
  sdk.SetWindowShown(false);
  sdk.SetWindowShown(true);
  EXPECT_EQ(heard, (std::vector<std::string>{"hidden", "shown"}));
  // Ten frames of 1/60 s make about 0.167 s, past the 0.1 s delay. The visibility changes were
  // heard before that, so they do not wait for initialisation.
  for (int i = 0; i < 10; ++i) sdk.Update(1.0 / 60);
  EXPECT_EQ(heard.back(), "init");
}

}  // namespace
}  // namespace platform
