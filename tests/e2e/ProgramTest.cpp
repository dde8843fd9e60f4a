#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/storage/SecureStore.h"
#include "support/LoopbackHttpServer.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

using testsupport::Lines;
using testsupport::RunPopfield;

TEST(Program, HelpListsEveryFlag) {
  auto result = RunPopfield({"--help"});
  EXPECT_EQ(result.exitCode, 0);
  for (const char* flag : {"--headless",
                           "--frames",
                           "--seconds",
                           "--realtime",
                           "--seed",
                           "--data-dir",
                           "--script",
                           "--autoplay",
                           "--stages",
                           "--stage N",
                           "--trace",
                           "--screenshot",
                           "--config",
                           "--dev",
                           "--size",
                           "--log-level",
                           "--version",
                           "-h, --help",
                           "POPFIELD_ASSET_DIR",
                           "POPFIELD_LOG_LEVEL"})
    EXPECT_NE(result.out.find(flag), std::string::npos) << flag;
}

// The short form is compared with the long form's output instead of a fixed text, so the help can
// be reworded without touching this test.
TEST(Program, ShortHelpIsHelpAndVersionNamesTheBuiltVersion) {
  const auto help = RunPopfield({"--help"});
  const auto shortHelp = RunPopfield({"-h"});
  EXPECT_EQ(shortHelp.exitCode, 0) << shortHelp.err;
  EXPECT_EQ(shortHelp.out, help.out);
  const auto version = RunPopfield({"--version"});
  EXPECT_EQ(version.exitCode, 0) << version.err;
  // Fatal on failure, because the first line is indexed below.
  ASSERT_EQ(Lines(version.out).size(), 1u) << version.out;
  // "popfield X.Y.Z", and the commit when built from a checkout: "popfield X.Y.Z (commit ...)".
  const std::string line = Lines(version.out)[0];
  // POPFIELD_VERSION must be a string literal, since it is joined to its neighbours at compile
  // time. Without a commit the whole line has to match, so a version with an extra digit at its
  // end does not pass as a prefix.
  EXPECT_TRUE(line == "popfield " POPFIELD_VERSION ||
              line.rfind("popfield " POPFIELD_VERSION " (commit ", 0) == 0)
      << line;
  EXPECT_TRUE(version.err.empty()) << version.err;
}

// The simulator's usage in the game's help, the simulator's own help and the README's table of
// its options name the same options.
TEST(Program, TheGamesHelpTheSimulatorsHelpAndTheReadmeAgreeOnTheSimulator) {
  // Collects the distinct option names in a text: two hyphens and the letters, digits and hyphens
  // that follow. "--seed S" gives "--seed", because the space ends the name.
  auto flagsIn = [](const std::string& text) {
    std::set<std::string> flags;
    for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
      size_t end = at + 2;
      // The cast matters for text outside ASCII: isalnum is undefined for a negative char.
      while (end < text.size() &&
             (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-'))
        ++end;
      // Two hyphens with no name after them, such as a dash in running text, are not an option.
      if (end > at + 2) flags.insert(text.substr(at, end - at));
    }
    return flags;
  };
  const std::string gameHelp = RunPopfield({"--help"}).out;
  const std::string simHelp = RunPopfield({"simulate", "--help"}).out;
  // The game's help: its "popfield simulate" usage line.
  const size_t usage = gameHelp.find("popfield simulate");
  // Fatal, because substr would throw on a position that was not found.
  ASSERT_NE(usage, std::string::npos) << gameHelp;
  const std::set<std::string> inGameHelp =
      flagsIn(gameHelp.substr(usage, gameHelp.find('\n', usage) - usage));
  // The simulator's help: every option it lists in its table.
  std::set<std::string> inSimHelp;
  // The first 24 characters hold the option column, so an option mentioned in a description
  // further right is not taken for a listed one. Taking the first element needs a name right after
  // the hyphens; otherwise the set would be empty.
  for (const std::string& line : Lines(simHelp))
    if (line.rfind("  --", 0) == 0) inSimHelp.insert(*flagsIn(line.substr(0, 24)).begin());
  // This check goes one way: an option in the usage line must be in the simulator's table, but the
  // usage line may leave some out. The README is held to exact equality further down.
  for (const std::string& flag : inGameHelp) EXPECT_TRUE(inSimHelp.count(flag)) << flag;
  // The README's table of the simulator's options.
  const std::string readme =
      testsupport::ReadWholeFile(std::filesystem::path(POPFIELD_ASSET_DIR) / ".." / "README.md");
  std::set<std::string> inReadme;
  // The header row marks the start of the table and the first blank line after it the end, so
  // options in the README's other tables are not counted. Changing the header's wording makes the
  // test stop here.
  const size_t table = readme.find("| option | meaning |");
  ASSERT_NE(table, std::string::npos);
  // The opening backtick of a row is at index 2, so the search from 3 finds the closing one. In a
  // row starting "| `--seed S`" that is index 11, and the text before it yields "--seed"; options
  // named in the meaning column are cut off.
  for (const std::string& line : Lines(readme.substr(table, readme.find("\n\n", table) - table)))
    if (line.rfind("| `--", 0) == 0)
      inReadme.insert(*flagsIn(line.substr(0, line.find('`', 3))).begin());
  EXPECT_EQ(inReadme, inSimHelp);
  // The defaults both state.
  EXPECT_NE(simHelp.find("--seed S              seed every play's seeds are made from (default 1)"),
            std::string::npos);
  EXPECT_NE(readme.find("what every play's seeds are made from (default 1)"), std::string::npos);
}

// A run that goes as it should tells the player nothing on standard error; the diagnostics are
// there for whoever asks for them.
TEST(Program, AFreshHeadlessRunWritesNothingToStandardError) {
  testsupport::TempDir data;
  const auto result =
      RunPopfield({"--headless", "--frames", "120", "--data-dir", data.Path().string()},
                  {"POPFIELD_LOG_LEVEL="});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // Compared with an empty string instead of tested for emptiness, so that a failure prints what
  // was written.
  EXPECT_EQ(result.err, "");
}

// Whatever part of the program writes a line for a person (the analytics log that cannot be
// opened, the remote settings that cannot be fetched, the reporting package's debug lines), the
// line says which program wrote it, as the program's own lines do.
TEST(Program, EveryLineOnStandardErrorCarriesTheProgramsName) {
  testsupport::TempDir dir;
  const std::filesystem::path data = dir / "data";
  std::filesystem::create_directories(data / "analytics.jsonl");  // a folder where the log goes
  const std::filesystem::path config = dir / "config.json";
  std::ofstream(config) << R"({"remoteSettingsUrl": "http://127.0.0.1:1/settings"})";
  const auto result =
      RunPopfield({"--headless", "--autoplay", "--stages", "1", "--log-level", "debug", "--config",
                   config.string(), "--data-dir", data.string()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  bool analytics = false, remote = false;
  for (const std::string& line : Lines(result.err)) {
    EXPECT_EQ(line.rfind("popfield: ", 0), 0u) << line;
    analytics = analytics || line.find("analytics.jsonl") != std::string::npos;
    remote = remote || line.find("remote-settings") != std::string::npos;
  }
  EXPECT_TRUE(analytics) << result.err;
  EXPECT_TRUE(remote) << result.err;
}

// One run of the table below; args and env are added to what all the cases share.
struct LogLevelCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> env;
  // Whether the reporting package's debug lines must appear. False demands their absence, and then
  // nothing but alsoSays may be on standard error.
  bool debugShown;
  std::string alsoSays;  // a line the run writes besides, or ""
};

TEST(Program, TheLogLevelComesFromTheFlagOrTheEnvironment) {
  const LogLevelCase cases[] = {
      {"flag", {"--log-level", "debug"}, {}, true, ""},
      {"flag with =", {"--log-level=debug"}, {}, true, ""},
      {"environment", {}, {"POPFIELD_LOG_LEVEL=debug"}, true, ""},
      {"flag over environment",
       {"--log-level", "warning"},
       {"POPFIELD_LOG_LEVEL=debug"},
       false,
       ""},
      {"errors only", {"--log-level", "error"}, {}, false, ""},
      {"bad environment: named once, the default kept",
       {},
       {"POPFIELD_LOG_LEVEL=loud"},
       false,
       "popfield: POPFIELD_LOG_LEVEL needs one of error, warning, info, debug, got 'loud'; "
       "warnings and errors are shown"},
  };
  for (const LogLevelCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir data;
    std::vector<std::string> args = {"--headless", "--frames", "120", "--data-dir",
                                     data.Path().string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto result = RunPopfield(args, c.env);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> lines = Lines(result.err);
    auto has = [&lines](const std::string& text) {
      return std::find(lines.begin(), lines.end(), text) != lines.end();
    };
    // The reporting package's debug lines, each whole on a line of its own after the program's
    // name.
    for (const char* line : {"find refer", "[ Invoke ] Referrer.FindFacebookRefer",
                             "Reporting server not set: no access report is sent."})
      EXPECT_EQ(has(std::string("popfield: ") + line), c.debugShown) << line << "\n" << result.err;
    if (!c.alsoSays.empty()) {
      EXPECT_TRUE(has(c.alsoSays)) << result.err;
    }
    if (!c.debugShown) {
      EXPECT_EQ(lines.size(), c.alsoSays.empty() ? 0u : 1u) << result.err;
    }
  }
}

TEST(Program, BadArgumentsGiveOneLineAndExitCode2) {
  testsupport::TempDir dir;
  const std::string missingConfig = (dir / "missing.json").string();
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"--bogus"},
                                             {"--frames"},
                                             {"--frames", "ten"},
                                             {"--frames", "0"},
                                             {"--seconds", "-1"},
                                             {"--headless", "--config", missingConfig},
                                             {"--stages", "3"},
                                             {"--headless=yes"},
                                             {"--headless", "--dev"},
                                             {"--log-level", "loud"},
                                             {"--log-level"},
                                             {"--headless", "--stage", "-1"},
                                             {"--headless", "--stage", "two"},
                                             {"--headless", "--stage", "1000001"},
                                             {"--headless", "--stage"}}) {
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
  // The run is given no input, so the save file has to come from starting and running the game by
  // itself, in the directory that was asked for.
  EXPECT_TRUE(std::filesystem::exists(data / "save.db"));
}

// Two simulated seconds leave room for the one second of loading and for the lobby's entry after
// it.
TEST(Program, TraceShowsLoadingThenLobbyAfterTheLoadingTime) {
  testsupport::TempDir data;
  auto result = RunPopfield(
      {"--headless", "--seconds", "2", "--trace", "-", "--data-dir", data.Path().string()});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::vector<nlohmann::json> states;
  for (const std::string& line : Lines(result.out)) {
    // With exceptions turned off a malformed line yields a discarded value, so the test can fail
    // with that line in its message instead of being ended by a throw.
    auto json = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << line;
    ASSERT_TRUE(json.contains("t") && json.contains("frame")) << line;
    if (json.contains("game")) states.push_back(json);
  }
  // Exactly two state changes, which also guards the indexing below. A third state or a repeated
  // line fails here.
  ASSERT_EQ(states.size(), 2u) << result.out;
  EXPECT_EQ(states[0]["game"], "GameLoading");
  EXPECT_EQ(states[1]["game"], "Lobby");
  // The gap is measured from the first state's own time and not from zero; 0.98 to 1.02 seconds
  // pass.
  EXPECT_NEAR(states[1]["t"].get<double>() - states[0]["t"].get<double>(), 1.0, 0.02);
}

TEST(Program, GarbageSaveIsMovedAsideAndTheGameStarts) {
  testsupport::TempDir data;
  { std::ofstream(data / "save.db") << "this is not a database, just bytes a crash left behind"; }
  auto result = RunPopfield({"--headless", "--frames", "10", "--data-dir", data.Path().string()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  bool aside = false;
  // Only the start of the name is compared, since what follows "save.db.corrupt-" is not fixed by
  // this test.
  for (const auto& entry : std::filesystem::directory_iterator(data.Path()))
    aside = aside || entry.path().filename().string().rfind("save.db.corrupt-", 0) == 0;
  EXPECT_TRUE(aside);
  // One line about the save (the reporting package writes its own debug lines beside it).
  int saveLines = 0;
  for (const std::string& line : Lines(result.err))
    saveLines += line.find("save.db") != std::string::npos;
  EXPECT_EQ(saveLines, 1) << result.err;
}

// The bad value sits inside a nested object, and the message must give its full dotted path, not
// just "fillRate".
TEST(Program, ConfigOverlayIsCheckedKeyByKey) {
  testsupport::TempDir dir;
  { std::ofstream(dir / "bad.json") << R"({"ads": {"fillRate": 3}})"; }
  auto result =
      RunPopfield({"--headless", "--frames", "1", "--config", (dir / "bad.json").string()});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.err.find("ads.fillRate"), std::string::npos) << result.err;
}

struct BadFileCase {
  const char* name;
  std::vector<std::string> args;
  std::string says;  // part of the one line
};

// Files and folders named on the command line that cannot serve: one line naming what is wrong
// (and where, for a file), exit code 2, before any game is made.
TEST(Program, FilesThatCannotServeGiveOneLineAndExitCode2) {
  testsupport::TempDir dir;
  auto write = [&dir](const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  };
  const std::string late =
      write("late.json", R"([{"t": 5, "x": 270, "y": 700, "action": "down"}])");
  const std::string never =
      write("never.json", R"([{"t": 1e308, "x": 270, "y": 700, "action": "down"}])");
  // A good empty script, only far too long.
  const std::string huge = write("huge.json", "[" + std::string((16 << 20) + 1, ' ') + "]");
  // Nested 100,000 deep, then another key: building such a document once overflowed the stack.
  const std::string deepText = "{\"ads\": " + std::string(100000, '[') + std::string(100000, ']') +
                               ", \"packageName\": \"x\"}";
  const std::string deep = write("deep.json", deepText);
  const std::string deepScript = write("deep_script.json", "[" + deepText + "]");
  const BadFileCase cases[] = {
      {"empty data folder", {"--data-dir", ""}, "--data-dir needs a name"},
      {"empty trace name", {"--trace", ""}, "--trace needs a name"},
      {"empty layout name", {"--ui-layout", ""}, "--ui-layout needs a name"},
      {"layout in a missing folder",
       {"--ui-layout", (dir / "no" / "such" / "layout.json").string()},
       "cannot write the interface layout to"},
      {"folder as config", {"--config", dir.Path().string()}, "is a folder, not a file"},
      {"malformed config",
       {"--config", write("cut.json", "{\n  \"ads\": {\"fillRate\": 0.5,}\n}")},
       "cut.json: line 2, column "},
      {"config not an object",
       {"--config", write("list.json", "[1, 2]")},
       "list.json: expected a JSON object of settings, got [1,2]"},
      {"server without host",
       {"--config", write("nohost.json", R"({"reportingServer": "https://"})")},
       "nohost.json: reportingServer: \"https://\" is not a server origin"},
      {"server with a query",
       {"--config", write("query.json", R"({"reportingServer": "http://127.0.0.1:9?to="})")},
       "query.json: reportingServer: \"http://127.0.0.1:9?to=\" is not a server origin"},
      {"touch past --seconds",
       {"--script", late, "--seconds", "1"},
       "late.json: [0].t: must not be later than 1 s (the end of the run, --seconds), got 5 s"},
      {"touch past any run",
       {"--script", never, "--frames", "1"},
       "never.json: [0].t: must not be later than 86400 s"},
      {"script too large",
       {"--script", huge, "--frames", "1"},
       "huge.json: larger than 16 MB; files over that size are refused"},
      {"config nested too deep",
       {"--config", deep},
       "deep.json: line 1, column 520: arrays and objects nested deeper than 512 levels"},
      {"script nested too deep",
       {"--script", deepScript},
       "deep_script.json: line 1, column 520: arrays and objects nested deeper than 512 levels"},
  };
  for (const BadFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--headless"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    if (std::find(args.begin(), args.end(), "--seconds") == args.end() &&
        std::find(args.begin(), args.end(), "--frames") == args.end())
      args.insert(args.end(), {"--frames", "1"});  // should the flag be taken, the run ends
    // Should an empty --data-dir be taken for the default, it lands in this test's folder.
    const auto result =
        RunPopfield(args, {"XDG_DATA_HOME=" + testsupport::ShellQuote((dir / "xdg").string())});
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_EQ(Lines(result.err).size(), 1u) << result.err;
    EXPECT_EQ(result.err.rfind("popfield: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    EXPECT_TRUE(result.out.empty());
  }
}

// On Linux /dev/full can be opened but refuses writes as if the disk were full, so the error
// appears while the trace is being written and not when the file is opened. Hence exit code 1,
// unlike the 2 for a name refused beforehand.
TEST(Program, ATraceThatCannotBeWrittenSaysSoAndExitCode1) {
  testsupport::TempDir data;
  const auto result = RunPopfield(
      {"--headless", "--seconds", "2", "--trace", "/dev/full", "--data-dir", data.Path().string()});
  EXPECT_EQ(result.exitCode, 1);
  // The program's own line, beside the reporting package's debug lines.
  std::vector<std::string> own;
  for (const std::string& line : Lines(result.err))
    if (line.rfind("popfield: ", 0) == 0) own.push_back(line);
  // Comparing the whole list checks the wording and also that the failure is told once, however
  // many trace lines could not be written.
  EXPECT_EQ(own,
            std::vector<std::string>{
                "popfield: cannot write the trace file /dev/full: No space left on device"})
      << result.err;
}

// The access report to a server on this machine goes straight to it, whatever proxy the
// environment names: a proxy would see the device's identifiers in plain text.
TEST(Program, TheAccessReportToThisMachineNeverGoesThroughAProxy) {
  using testsupport::LoopbackHttpServer;
  // Both servers give the same answer, so a report sent through the proxy would look successful in
  // the trace too. Only the requests each one recorded tell the two routes apart.
  LoopbackHttpServer server(testsupport::CannedAnswer(200, "ok"));
  LoopbackHttpServer proxy(testsupport::CannedAnswer(200, "ok"));
  testsupport::TempDir dir;
  const auto config = dir / "server.json";
  std::ofstream(config) << nlohmann::json{{"reportingServer", server.Url("")}}.dump();
  const std::string proxyUrl = testsupport::ShellQuote(proxy.Url());
  // Real time: the report waits in real seconds for the social SDK and the identifiers.
  const auto result =
      RunPopfield({"--headless", "--realtime", "--seconds", "3", "--trace", "-", "--config",
                   config.string(), "--data-dir", (dir / "data").string()},
                  {"http_proxy=" + proxyUrl, "all_proxy=" + proxyUrl});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Searched as raw text, so the two fields must stand next to each other in this order, without
  // spaces.
  EXPECT_NE(result.out.find(R"("event":"report","status":200)"), std::string::npos) << result.out;
  // One report per run; fatal, because the request is indexed on the next line.
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].target, "/client/access");
  // The message's index is evaluated only when the check fails, and then the list has an element.
  EXPECT_TRUE(proxy.Requests().empty()) << proxy.Requests()[0].target;
}

// The sizes miss a height, have a zero or negative side, a third number, a side that is too large,
// no numbers at all, or no width. The message must name the flag.
TEST(Program, ABadSizeGetsOneLineAndExitCode2) {
  for (const char* size : {"540", "0x960", "540x-960", "540x960x2", "99999x960", "wide", "x960"}) {
    auto result = RunPopfield({"--headless", "--size", size});
    EXPECT_EQ(result.exitCode, 2) << size;
    EXPECT_EQ(Lines(result.err).size(), 1u) << result.err;
    EXPECT_NE(result.err.find("--size"), std::string::npos) << result.err;
  }
}

const std::string kScripts = std::string(POPFIELD_TEST_DATA_DIR) + "/scripts/";

// The names of the sounds a run's trace reports as heard.
std::vector<std::string> SoundsIn(const std::string& trace) {
  // Keeps the order of the trace and any repeats, so a caller can check the exact sequence.
  std::vector<std::string> sounds;
  for (const std::string& line : Lines(trace)) {
    const auto json = nlohmann::json::parse(line, nullptr, false);
    if (!json.is_discarded() && json.value("event", "") == "sound")
      sounds.push_back(json.value("name", ""));
  }
  return sounds;
}

// Counts lines by their text, without parsing. The closing quote in the pattern keeps an event
// whose name merely starts with the same word from being counted.
int CountEvents(const std::string& trace, const std::string& event) {
  int count = 0;
  for (const std::string& line : Lines(trace))
    count += line.find("\"event\":\"" + event + "\"") != std::string::npos;
  return count;
}

// The settings panel's sound switch, flipped in one run, silences the next run's throw and burst;
// flipped back, they sound again. The trace reports what the player hears.
TEST(Program, TheSoundSwitchSilencesTheGameAndStaysAsLeftAfterARestart) {
  // This directory is shared by all four runs below; it is what carries the switch's setting from
  // one run to the next.
  testsupport::TempDir data;
  const std::string dir = data.Path().string();
  // The script toggles the switch instead of setting it, so the outcome depends on how the
  // previous run left it.
  auto flip = [&] {
    auto run = RunPopfield({"--headless", "--script", kScripts + "settings-flip-sound.json",
                            "--seconds", "3", "--data-dir", dir});
    ASSERT_EQ(run.exitCode, 0) << run.err;
  };
  // Throw and burst are counted even when no sound is expected: an empty sound list then means a
  // muted game and not a dart that missed. The checks are non-fatal because a fatal one cannot be
  // used in a function that returns a value.
  auto throwOnce = [&] {
    auto run = RunPopfield({"--headless", "--script", kScripts + "throw.json", "--seconds", "3",
                            "--trace", "-", "--data-dir", dir});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(CountEvents(run.out, "throw"), 1) << run.out;
    EXPECT_EQ(CountEvents(run.out, "burst"), 1) << run.out;
    return SoundsIn(run.out);
  };
  // The order matters: a fresh save starts with sound on, so the first flip mutes it and the
  // second restores it.
  flip();
  EXPECT_EQ(throwOnce(), std::vector<std::string>{}) << "switched off";
  flip();
  EXPECT_EQ(throwOnce(), (std::vector<std::string>{"dart_throw", "pop_1"})) << "switched on again";
}

// The seed a run played with is the trace's first line. A window takes a new one each run, so
// that a relaunch builds new generated layouts; headless runs keep 1; --seed names it anywhere.
TEST(Program, AWindowTakesANewSeedEachRunAndTheTraceNamesEverySeed) {
  // Runs two frames in a fresh directory and returns the seed from the trace's first line, or
  // nothing if the trace is empty or starts with something else. The fresh directory keeps a saved
  // value from linking two calls.
  auto seedOf = [](std::vector<std::string> args) -> std::optional<uint64_t> {
    testsupport::TempDir data;
    args.insert(args.end(), {"--frames", "2", "--trace", "-", "--data-dir", data.Path().string()});
    auto run = RunPopfield(
        args, {"SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null", "ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    if (lines.empty()) return std::nullopt;
    const auto first = nlohmann::json::parse(lines.front(), nullptr, false);
    if (first.is_discarded() || !first.contains("seed")) return std::nullopt;
    // The default of -1 makes a line without a frame number fail as well.
    EXPECT_EQ(first.value("frame", -1), 0) << "written before the first frame";
    return first["seed"].get<uint64_t>();
  };
  const std::optional<uint64_t> first = seedOf({});
  const std::optional<uint64_t> second = seedOf({});
  // Both must hold a value before they are dereferenced below.
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second) << "a relaunched window plays the same layouts again";
  // An empty optional is unequal to any number, so a run that names no seed fails these
  // comparisons without a separate check.
  EXPECT_EQ(seedOf({"--seed", "42"}), 42u);
  EXPECT_EQ(seedOf({"--headless"}), 1u);
  EXPECT_EQ(seedOf({"--headless", "--seed", "7"}), 7u);
}

// Without a display SDL would open an offscreen window of its own accord, and the run would end
// unseen with exit code 0 as if it had been played: the program says that there is no display
// and stops. A run that asks for the offscreen window, as the tests do, still gets it.
TEST(Program, NoDisplayIsRefusedUnlessAnOffscreenWindowIsAskedFor) {
  struct Case {
    const char* name;
    const char* driver;
    int exitCode;
  };
  for (const Case& c : {Case{"no display", "", 2}, Case{"offscreen asked for", "offscreen", 0}}) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir data;
    const auto run = RunPopfield({"--frames", "2", "--data-dir", data.Path().string()},
                                 {std::string("SDL_VIDEODRIVER=") + c.driver,
                                  "DISPLAY=", "WAYLAND_DISPLAY=", "ALSOFT_DRIVERS=null",
                                  "ASAN_OPTIONS=detect_leaks=0", "POPFIELD_LOG_LEVEL="});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    if (c.exitCode == 0) {
      EXPECT_EQ(run.err, "");
      continue;
    }
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find("popfield: no display was found"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--headless"), std::string::npos) << run.err;
  }
}

// A machine without a sound card: the sound library's own lines about the device it could not
// open (and the ALSA library's, on the way) stay off standard error, and the game says once that
// it plays without sound. Two such machines: this one as it is, when it has no playback device
// (skipped where it has one), and the OSS back end pointed at a device file that is not there.
TEST(Program, WithoutASoundCardTheGameSaysOnceThatItPlaysWithoutSound) {
  testsupport::TempDir dir;
  const std::filesystem::path conf = dir / "alsoft.conf";
  std::ofstream(conf) << "[oss]\ndevice = " << (dir / "no-such-dsp").string() << "\n";
  bool playbackDevice = false;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", error)) {
    const std::string name = entry.path().filename().string();
    playbackDevice = playbackDevice || (name.rfind("pcmC", 0) == 0 && name.back() == 'p');
  }
  struct Case {
    const char* name;
    std::vector<std::string> env;
  };
  std::vector<Case> cases = {
      {"the OSS device file missing", {"ALSOFT_DRIVERS=oss", "ALSOFT_CONF=" + conf.string()}}};
  if (!playbackDevice)
    cases.push_back({"this machine, without a playback device", {"ALSOFT_DRIVERS="}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "ASAN_OPTIONS=detect_leaks=0",
                                    "POPFIELD_LOG_LEVEL="};
    env.insert(env.end(), c.env.begin(), c.env.end());
    const auto run = RunPopfield({"--frames", "2", "--data-dir", (dir / c.name).string()}, env);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("popfield: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("plays without sound"), std::string::npos) << run.err;
  }
}

// --stage N opens stage N: the stored stage number is N, and the bot's first stage is N.
TEST(Program, StageOpensTheStageOfThatNumber) {
  for (const int stage : {0, 7, 25}) {
    SCOPED_TRACE(stage);
    testsupport::TempDir data;
    const auto run = RunPopfield({"--headless", "--stage", std::to_string(stage), "--autoplay",
                                  "--stages", "1", "--data-dir", data.Path().string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().rfind("stage " + std::to_string(stage) + " ", 0), 0u) << run.out;
  }
  testsupport::TempDir data;
  const auto run = RunPopfield(
      {"--headless", "--stage", "12", "--frames", "10", "--data-dir", data.Path().string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  engine::SecureStore save(data.Path());
  EXPECT_EQ(save.GetInt("currentStage", -1), 12);
}

// A touch script's JSON: the lobby's settings button, then its sound switch (the panel is open
// from 1.3 s), the Back presses at the given times and, with `throwAfter`, the throw of
// throw.json 1.4 s later than there (from 3.03 s).
std::string EscScript(const std::vector<double>& backs, bool throwAfter) {
  nlohmann::json script = nlohmann::json::parse(R"([
    {"t": 1.3, "x": 455, "y": 57, "action": "down"}, {"t": 1.35, "x": 455, "y": 57, "action": "up"},
    {"t": 1.6, "x": 390, "y": 449, "action": "down"}, {"t": 1.65, "x": 390, "y": 449, "action": "up"}
  ])");
  for (double t : backs) script.push_back({{"t", t}, {"action", "back"}});
  if (throwAfter) {
    for (nlohmann::json touch :
         nlohmann::json::parse(testsupport::ReadWholeFile(kScripts + "throw.json"))) {
      touch["t"] = touch["t"].get<double>() + 1.4;
      script.push_back(touch);
    }
  }
  return script.dump();
}

std::set<std::string> LayoutPaths(const std::filesystem::path& file) {
  std::set<std::string> paths;
  const auto json = nlohmann::json::parse(testsupport::ReadWholeFile(file), nullptr, false);
  if (json.is_discarded()) return paths;
  for (const auto& e : json["elements"]) paths.insert(e["path"].get<std::string>());
  return paths;
}

// Esc is the phone's Back key: it closes the open settings panel (the lobby is left as it is
// without the panel), and with nothing open in the lobby it ends the run, the switch flipped in
// the panel kept for the next run.
TEST(Program, EscClosesTheSettingsPanelAndQuitsFromTheLobbyWithTheSaveKept) {
  testsupport::TempDir dir;
  auto run = [&](const std::string& name, const std::string& script,
                 std::vector<std::string> args) {
    const std::filesystem::path file = dir / (name + ".json");
    std::ofstream(file) << script;
    args.insert(args.end(),
                {"--headless", "--script", file.string(), "--data-dir", (dir / name).string()});
    auto result = RunPopfield(args);
    EXPECT_EQ(result.exitCode, 0) << name << ": " << result.err;
    return result;
  };
  // The interface at 2.4 s: the panel open, the panel closed by Back, and the lobby alone.
  auto layout = [&](const std::string& name, const std::string& script) {
    run(name, script,
        {"--seconds", "2.4", "--ui-layout", (dir / (name + "-layout.json")).string()});
    return LayoutPaths(dir / (name + "-layout.json"));
  };
  const std::set<std::string> open = layout("open", EscScript({}, false));
  const std::set<std::string> closed = layout("closed", EscScript({2.0}, false));
  const std::set<std::string> lobby = layout("lobby", "[]");
  ASSERT_FALSE(lobby.empty());
  EXPECT_NE(open, lobby) << "the panel was never opened";
  EXPECT_EQ(closed, lobby) << "Back leaves the lobby without the panel";

  // After one Back the game goes on (the throw is made); after a second one it has ended.
  auto played = run("goes-on", EscScript({2.0}, true), {"--seconds", "6", "--trace", "-"});
  EXPECT_EQ(CountEvents(played.out, "throw"), 1) << played.out;
  auto quit = run("quits", EscScript({2.0, 2.3}, true), {"--seconds", "6", "--trace", "-"});
  EXPECT_EQ(CountEvents(quit.out, "throw"), 0) << quit.out;
  const std::vector<std::string> lines = Lines(quit.out);
  ASSERT_FALSE(lines.empty());
  const auto last = nlohmann::json::parse(lines.back(), nullptr, false);
  EXPECT_LT(last.value("t", 99.0), 2.5) << lines.back();

  // The sound switch flipped before the quit is off in the next run over the same save.
  const auto next = RunPopfield({"--headless", "--script", kScripts + "throw.json", "--seconds",
                                 "3", "--trace", "-", "--data-dir", (dir / "quits").string()});
  EXPECT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(CountEvents(next.out, "throw"), 1) << next.out;
  EXPECT_EQ(SoundsIn(next.out), std::vector<std::string>{});
}

}  // namespace
