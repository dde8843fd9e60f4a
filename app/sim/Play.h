// One play of the balance simulator: a stage number played by the bot from the lobby to its
// first result (both sub-stages when it clears), in a game of its own with its own data
// directory and seeds. The record is what the reports are made of.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace app::sim {

// Why a play did not clear. Error is a play that could not be played at all (the game would not
// compose, the worker died): a fault to look into, not a balance figure.
enum class Failure { None, Dark, Stuck, Other, Error };

std::string_view ToString(Failure failure);
std::optional<Failure> FailureFromString(std::string_view text);

struct PlaySpec {
  int stage = 0;
  int run = 0;
  uint64_t gameSeed = 0;       // the game's shared random generator: stage generation, the world
  uint64_t botSeed = 0;        // the bot's own choices
  float aimError = 9.0f;       // screen pixels
  double giveUpSeconds = 120;  // game seconds of play without a result before the bot gives up
};

struct PlayRecord {
  int stage = 0;
  int run = 0;
  uint64_t gameSeed = 0;
  uint64_t botSeed = 0;
  bool cleared = false;
  Failure failure = Failure::None;
  int darts = 0;
  double seconds = 0;  // game seconds from the start of play to the result
  int longestCombo = 0;
  int subStage = 0;     // the sub-stage the play ended on
  uint64_t frames = 0;  // frames the play ran, from the loading screen on (not in the reports)
  std::string message;  // for an error: what went wrong
};

// The seeds of play (stage, run) of a simulation seeded with `seed`: they depend on nothing
// else, so a play's numbers do not depend on the job count, the order or the shard.
PlaySpec MakePlaySpec(uint64_t seed, int stage, int run, float aimError, double giveUpSeconds);

// Plays one stage in this process, on a fresh game composed from `assetDir` with its save store
// in `dataDir` (which should be empty). Needs the process to itself: the game's shared state
// (the shared random generator, handle registry) is per thread, but one play at a time keeps
// every other static out of the question too.
PlayRecord PlayOne(const PlaySpec& spec, const std::filesystem::path& assetDir,
                   const std::filesystem::path& dataDir);

// Game seconds kept to the millisecond, so that a figure read back from a file is the one that
// was written.
double RoundSeconds(double seconds);

// A record as one JSON object on one line, and back (nothing, with `error` set, for a bad line).
std::string ToJsonLine(const PlayRecord& record);
std::optional<PlayRecord> FromJsonLine(const std::string& line, std::string& error);

// What is wrong with a record read back from a file, empty when nothing is: the readers of the
// report's files take one to hold every play to the simulation it claims to be of.
using RecordCheck = std::function<std::string(const PlayRecord&)>;

}  // namespace app::sim
