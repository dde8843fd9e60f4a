#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

using testsupport::Lines;
using testsupport::RunPopfield;

TEST(Program, HelpListsEveryFlag) {
  auto result = RunPopfield({"--help"});
  EXPECT_EQ(result.exitCode, 0);
  for (const char* flag : {"--headless", "--frames", "--seconds", "--realtime", "--seed", "--data-dir",
                           "--script", "--autoplay", "--stages", "--trace", "--screenshot", "--config",
                           "--dev"})
    EXPECT_NE(result.out.find(flag), std::string::npos) << flag;
}

TEST(Program, BadArgumentsGiveOneLineAndExitCode2) {
  testsupport::TempDir dir;
  const std::string missingConfig = (dir / "missing.json").string();
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--bogus"}, {"--frames"}, {"--frames", "ten"}, {"--frames", "0"}, {"--seconds", "-1"},
           {"--headless", "--config", missingConfig}, {"--stages", "3"}, {"--headless=yes"}, {"--headless", "--dev"}}) {
    auto result = RunPopfield(args);
    EXPECT_EQ(result.exitCode, 2) << args[0];
    EXPECT_EQ(Lines(result.err).size(), 1u) << result.err;
    EXPECT_TRUE(result.out.empty());
  }
}

TEST(Program, HeadlessRunsTheGivenFramesAndExits) {
  testsupport::TempDir data;
  auto result = RunPopfield({"--headless", "--frames", "120", "--data-dir", data.Path().string()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(std::filesystem::exists(data / "save.db"));
}

TEST(Program, TraceShowsLoadingThenLobbyAfterTheLoadingTime) {
  testsupport::TempDir data;
  auto result = RunPopfield({"--headless", "--seconds", "2", "--trace", "-", "--data-dir", data.Path().string()});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::vector<nlohmann::json> states;
  for (const std::string& line : Lines(result.out)) {
    auto json = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << line;
    ASSERT_TRUE(json.contains("t") && json.contains("frame")) << line;
    if (json.contains("game")) states.push_back(json);
  }
  ASSERT_EQ(states.size(), 2u) << result.out;
  EXPECT_EQ(states[0]["game"], "GameLoading");
  EXPECT_EQ(states[1]["game"], "Lobby");
  EXPECT_NEAR(states[1]["t"].get<double>() - states[0]["t"].get<double>(), 1.0, 0.02);
}

TEST(Program, GarbageSaveIsMovedAsideAndTheGameStarts) {
  testsupport::TempDir data;
  { std::ofstream(data / "save.db") << "this is not a database, just bytes a crash left behind"; }
  auto result = RunPopfield({"--headless", "--frames", "10", "--data-dir", data.Path().string()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  bool aside = false;
  for (const auto& entry : std::filesystem::directory_iterator(data.Path()))
    aside = aside || entry.path().filename().string().rfind("save.db.corrupt-", 0) == 0;
  EXPECT_TRUE(aside);
  // One line about the save (the reporting package writes its own debug lines beside it).
  int saveLines = 0;
  for (const std::string& line : Lines(result.err)) saveLines += line.find("save.db") != std::string::npos;
  EXPECT_EQ(saveLines, 1) << result.err;
}

TEST(Program, ConfigOverlayIsCheckedKeyByKey) {
  testsupport::TempDir dir;
  { std::ofstream(dir / "bad.json") << R"({"ads": {"fillRate": 3}})"; }
  auto result = RunPopfield({"--headless", "--frames", "1", "--config", (dir / "bad.json").string()});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.err.find("ads.fillRate"), std::string::npos) << result.err;
}

}  // namespace
