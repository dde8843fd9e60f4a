/*
 * Runs one bot play from a spec, turns its outcome into a record, and carries records to and from
 * JSON lines. MakePlaySpec derives the two seeds; PlayOne then seeds the shared generator,
 * composes the game, stores the stage number and lets the frame loop step the bot until the loop
 * ends. A failed setup comes back as an Error record with the spec's stage, run and seeds. The
 * words of ToString are what the files hold, and FailureFromString turns them back.
 */
#include "app/sim/Play.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/Autoplay.h"
#include "app/BuildSettings.h"
#include "app/FrameLoop.h"
#include "app/GameApp.h"
#include "app/sim/JsonNumbers.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/di/Container.h"
#include "game/hub/DataManager.h"
#include "game/hub/GameManager.h"
#include "game/stages/Stage.h"
#include "game/world/PlayEvents.h"

namespace app::sim {

namespace {

// From the start of the program to the lobby and the bot's first touch, game seconds: the
// frame limit leaves this on top of the bot's own give-up time.
constexpr double kLeadSeconds = 30;

// Unsigned overflow wraps, so the arithmetic is defined for any input. Each step can be undone, so
// two different inputs never give the same output; MakePlaySpec leans on that.
uint64_t Mix(uint64_t x) {
  // splitmix64's finaliser: every input bit moves every output bit.
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// Stage, run and seeds are copied so that the record still passes the seed check when a report is
// read back. The figures stay zero, and cleared stays false, as a cause other than None requires.
PlayRecord ErrorRecord(const PlaySpec& spec, std::string message) {
  PlayRecord record;
  record.stage = spec.stage;
  record.run = spec.run;
  record.gameSeed = spec.gameSeed;
  record.botSeed = spec.botSeed;
  record.failure = Failure::Error;
  record.message = std::move(message);
  return record;
}

}  // namespace

// These words are stored in the journal and in plays.csv, so changing one makes files already
// written unreadable.
std::string_view ToString(Failure failure) {
  switch (failure) {
    case Failure::None:
      return "";
    case Failure::Dark:
      return "dark";
    case Failure::Stuck:
      return "stuck";
    case Failure::Other:
      return "other";
    case Failure::Error:
      return "error";
  }
  return "";
}

// Searches through ToString instead of keeping a second table. A new cause must be added to this
// list too, or its records cannot be read back.
std::optional<Failure> FailureFromString(std::string_view text) {
  for (Failure f : {Failure::None, Failure::Dark, Failure::Stuck, Failure::Other, Failure::Error})
    if (ToString(f) == text) return f;
  return std::nullopt;
}

// To the nearest thousandth: 12.3456 becomes 12345.6, rounds to 12346 and gives 12.346.
double RoundSeconds(double seconds) {
  return std::round(seconds * 1000.0) / 1000.0;
}

// Stage and run are folded in with a Mix between them, since a plain xor would make stage 1 run 2
// equal stage 2 run 1. RecordProblem recomputes these seeds, so a change to the formula makes
// existing reports fail their check.
PlaySpec MakePlaySpec(uint64_t seed, int stage, int run, float aimError, double giveUpSeconds) {
  const uint64_t play =
      Mix(Mix(Mix(seed) ^ static_cast<uint64_t>(stage)) ^ (static_cast<uint64_t>(run) << 32));
  PlaySpec spec;
  spec.stage = stage;
  spec.run = run;
  // The two constants differ and Mix is one-to-one, so the game and the bot of a play never share
  // a seed.
  spec.gameSeed = Mix(play ^ 0x67616d65ull);  // two streams of the same play: "game"
  spec.botSeed = Mix(play ^ 0x626f74ull);     // and "bot"
  spec.aimError = aimError;
  spec.giveUpSeconds = giveUpSeconds;
  return spec;
}

PlayRecord PlayOne(const PlaySpec& spec, const std::filesystem::path& assetDir,
                   const std::filesystem::path& dataDir) {
  GameAppConfig config;
  config.assetDir = assetDir;
  config.dataDir = dataDir;
  config.silent = true;
  config.seed = spec.gameSeed;
  std::string error;
  if (!LoadBuildSettings(assetDir / "build.json", {}, config.build, error))
    return ErrorRecord(spec, error);
  // Seeded before Create, so that whatever draws from the shared generator while the game is
  // composed already follows the play's seed.
  engine::Random::Shared().Seed(spec.gameSeed);
  std::unique_ptr<GameApp> game = GameApp::Create(config, error);
  if (!game) return ErrorRecord(spec, error);

  // The stage to play is the stored stage number, as a returning player's would be: the lobby
  // prepares it when the loading screen ends.
  game->GetContainer().Resolve<game::DataManager>().CurrentStage(spec.stage);

  AutoplayConfig autoplay;
  autoplay.stages = 1;
  autoplay.seed = spec.botSeed;
  autoplay.aimError = spec.aimError;
  autoplay.stuckSeconds = spec.giveUpSeconds;
  std::ostringstream botLines;  // the bot's own result lines; the record says it all
  Autoplay bot(*game, autoplay, botLines);

  game::GameManager& gameManager = game->GetGameManager();
  engine::Scene& scene = game->GetScene();
  // Used when the bot ends without a result; otherwise the darts come from the bot's own result.
  int thrown = 0;
  engine::Subscription throws =
      game::PlayEvents::Of(scene).thrown.Subscribe([&thrown](engine::Unit) { ++thrown; });
  int longestCombo = 0;
  // Read after every frame: the combo lives on the stage of each sub-stage and starts afresh.
  auto watchCombo = [&] {
    if (const game::Stage* stage = gameManager.ActiveStage())
      longestCombo = std::max(longestCombo, static_cast<int>(stage->ComboCount()));
  };
  FrameLoop loop(scene, FrameTiming::Fixed);
  // With the default 120 seconds to give up, the loop's limit is 150 game seconds, which leaves
  // the bot room to give up by itself first.
  const uint64_t frames = loop.Run({std::nullopt, spec.giveUpSeconds + kLeadSeconds}, [&] {
    watchCombo();
    return bot.Step();
  });
  // The callback reads the combo before the bot's step, so this catches a change made after its
  // last reading.
  watchCombo();

  PlayRecord record;
  record.stage = spec.stage;
  record.run = spec.run;
  record.gameSeed = spec.gameSeed;
  record.botSeed = spec.botSeed;
  record.longestCombo = longestCombo;
  record.subStage = gameManager.SubStageIdx();
  record.frames = frames;
  // No result at all is recorded as Stuck, with the full give-up time as its seconds instead of a
  // measured one.
  if (bot.Results().empty()) {
    record.failure = Failure::Stuck;
    record.darts = thrown;
    record.seconds = spec.giveUpSeconds;
    return record;
  }
  const AutoplayResult& result = bot.Results().front();
  // Figures from another stage would distort this stage's balance, so they are dropped and the
  // play becomes an Error.
  if (result.stage != spec.stage) {
    return ErrorRecord(spec, "the game played stage " + std::to_string(result.stage) +
                                 " instead of " + std::to_string(spec.stage));
  }
  record.cleared = result.cleared;
  // cleared is tested first, so None goes with a cleared play and with no other, which is the rule
  // the readers enforce.
  record.failure = result.cleared ? Failure::None : result.dark ? Failure::Dark : Failure::Other;
  record.darts = result.darts;
  record.seconds = RoundSeconds(result.seconds);
  return record;
}

// dump without an indent escapes line breaks inside the message, so a record stays on one line, as
// the journal needs.
std::string ToJsonLine(const PlayRecord& record) {
  nlohmann::ordered_json json = {{"stage", record.stage},
                                 {"run", record.run},
                                 {"gameSeed", record.gameSeed},
                                 {"botSeed", record.botSeed},
                                 {"cleared", record.cleared},
                                 {"failure", ToString(record.failure)},
                                 {"darts", record.darts},
                                 {"seconds", record.seconds},
                                 {"longestCombo", record.longestCombo},
                                 {"subStage", record.subStage},
                                 {"frames", record.frames},
                                 {"message", record.message}};
  return json.dump();
}

std::optional<PlayRecord> FromJsonLine(const std::string& line, std::string& error) {
  // With exceptions turned off, bad text gives a discarded value, which the object test below
  // refuses.
  const nlohmann::json json = nlohmann::json::parse(line, nullptr, false);
  if (!json.is_object()) return error = "not a JSON object", std::nullopt;
  PlayRecord record;
  // A missing key or a wrong type throws from at or get, and the catch below makes it the error
  // text.
  try {
    // Each figure as the program writes it: none negative, none converted from another kind.
    auto count = [&](const char* key) {
      const int value = WholeNumber<int>(json, key);
      if (value < 0) throw std::runtime_error(std::string(key) + " is negative");
      return value;
    };
    record.stage = count("stage");
    record.run = count("run");
    // Seeds may use all 64 bits, so they do not go through count, which stops at the range of int.
    record.gameSeed = WholeNumber<uint64_t>(json, "gameSeed");
    record.botSeed = WholeNumber<uint64_t>(json, "botSeed");
    record.cleared = json.at("cleared").get<bool>();
    const std::optional<Failure> failure = FailureFromString(json.at("failure").get<std::string>());
    if (!failure || (*failure == Failure::None) != record.cleared)
      return error = "failure is not a cause that goes with cleared", std::nullopt;
    record.failure = *failure;
    record.darts = count("darts");
    record.seconds = FiniteNumber(json, "seconds");
    if (record.seconds < 0) throw std::runtime_error("seconds is negative");
    record.longestCombo = count("longestCombo");
    record.subStage = count("subStage");
    // A line without frames is accepted and reads as 0.
    record.frames = json.contains("frames") ? WholeNumber<uint64_t>(json, "frames") : 0;
    record.message = json.at("message").get<std::string>();
  } catch (const std::exception& e) {
    return error = e.what(), std::nullopt;
  }
  return record;
}

}  // namespace app::sim
