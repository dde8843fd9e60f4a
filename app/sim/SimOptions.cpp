/*
 * Turns the command line's arguments into one SimOptions, or into one line of error.
 * ParseSimOptions picks the mode from the first argument, then hands the rest to ParseFlags with
 * that mode's table of flags. A table maps a flag's name to a function that parses the value,
 * checks it and stores it in the options; an empty string from it means success. The first error
 * ends the parsing and leaves the options partly filled, so they mean something only when the
 * error is empty. Rules that join several flags, such as a required one, are checked after
 * ParseFlags returns, partly through the set of names it has seen.
 */
#include "app/sim/SimOptions.h"

#include "app/Autoplay.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <set>

#include "engine/core/FromChars.h"

namespace app::sim {

namespace {

// The limits of what a run plays are the report's (app/sim/Report.h), so that a configuration
// read back is held to the same rules as one from these flags.
constexpr int kMaxJobs = 1024;

// The whole text must be the number: stopping before `end` is a failure, so "12x" is refused
// rather than read as 12. The type of `out` decides what is accepted, and callers add their own
// range check.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = engine::FromChars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

// Splits at the first dash: "3-7" gives stages 3 to 7, and "4" alone gives 4 to 4. "-3" has its
// dash in front, so the first number is empty and the text is refused. On failure `c` may already
// hold one of the numbers.
bool ParseStages(const std::string& v, SimConfig& c) {
  const size_t dash = v.find('-');
  if (dash == std::string::npos) {
    if (!ParseNumber(v, c.firstStage)) return false;
    c.lastStage = c.firstStage;
  } else if (!ParseNumber(v.substr(0, dash), c.firstStage) ||
             !ParseNumber(v.substr(dash + 1), c.lastStage)) {
    return false;
  }
  // The order and the range are checked here: "7-3" parses well as two numbers and fails only at
  // this point.
  return StagesAllowed(c.firstStage, c.lastStage);
}

// "2/5" gives index 2 of 5. The slash is required, so "1" is no short form of 1/1, and
// ShardAllowed runs only once both numbers are stored.
bool ParseShard(const std::string& v, Shard& s) {
  const size_t slash = v.find('/');
  return slash != std::string::npos && ParseNumber(v.substr(0, slash), s.index) &&
         ParseNumber(v.substr(slash + 1), s.count) && ShardAllowed(s);
}

using Apply = std::function<std::string(SimOptions&, const std::string&)>;

// Built on the first call and shared from then on. Merge and compare borrow its --out entry, so
// that name must stay in the table: `at` throws when it is missing.
const std::map<std::string, Apply>& RunFlags() {
  static const std::map<std::string, Apply> flags = {
      {"--stages",
       [](SimOptions& o, const std::string& v) {
         if (!ParseStages(v, o.config))
           return "--stages needs A-B with 0 <= A <= B, got '" + v + "'";
         return std::string();
       }},
      {"--runs",
       [](SimOptions& o, const std::string& v) {
         if (!ParseNumber(v, o.config.runs) || !RunsAllowed(o.config.runs))
           return "--runs needs a positive whole number, got '" + v + "'";
         return std::string();
       }},
      {"--seed",
       [](SimOptions& o, const std::string& v) {
         // No range check follows, since any number that fits the seed's 64 bits is a valid seed.
         if (!ParseNumber(v, o.config.seed)) return "--seed needs a whole number, got '" + v + "'";
         return std::string();
       }},
      {"--jobs",
       [](SimOptions& o, const std::string& v) {
         // Parsed into a local because `o.jobs` is an optional that must stay empty unless the
         // flag is given; empty stands for the CPUs this process may use.
         int jobs = 0;
         if (!ParseNumber(v, jobs) || jobs < 1 || jobs > kMaxJobs)
           return "--jobs needs a whole number from 1 to " + std::to_string(kMaxJobs) + ", got '" +
                  v + "'";
         o.jobs = jobs;
         return std::string();
       }},
      {"--out",
       [](SimOptions& o, const std::string& v) {
         if (v.empty()) return std::string("--out needs a directory");
         o.outDir = v;
         return std::string();
       }},
      {"--aim-error",
       [](SimOptions& o, const std::string& v) {
         float px = 0;
         if (!ParseNumber(v, px) || !AimErrorAllowed(px))
           return "--aim-error needs screen pixels from 0 to 1000, got '" + v + "'";
         o.config.aimError = px;
         return std::string();
       }},
      {"--give-up",
       [](SimOptions& o, const std::string& v) {
         double s = 0;
         if (!ParseNumber(v, s) || !GiveUpAllowed(s))
           return "--give-up needs game seconds above 0, got '" + v + "'";
         o.config.giveUpSeconds = s;
         return std::string();
       }},
      {"--shard",
       [](SimOptions& o, const std::string& v) {
         if (!ParseShard(v, o.shard)) return "--shard needs K/N with 1 <= K <= N, got '" + v + "'";
         return std::string();
       }},
  };
  return flags;
}

// The flags of a single play. --aim-error and --give-up share their names with the run's flags but
// write to `o.play`, not `o.config`, and both seeds are given outright.
const std::map<std::string, Apply>& PlayFlags() {
  static const std::map<std::string, Apply> flags = {
      {"--stage",
       [](SimOptions& o, const std::string& v) {
         // One stage is checked as a range of itself, which keeps it to the same limits, 0 to
         // kMaxStage.
         if (!ParseNumber(v, o.play.stage) || !StagesAllowed(o.play.stage, o.play.stage))
           return "--stage needs a stage number, got '" + v + "'";
         return std::string();
       }},
      {"--run",
       [](SimOptions& o, const std::string& v) {
         // A run's number is an index, so 0 is valid here, while the count in --runs starts at 1.
         if (!ParseNumber(v, o.play.run) || o.play.run < 0)
           return "--run needs a run number, got '" + v + "'";
         return std::string();
       }},
      {"--game-seed",
       [](SimOptions& o, const std::string& v) {
         if (!ParseNumber(v, o.play.gameSeed))
           return "--game-seed needs a whole number, got '" + v + "'";
         return std::string();
       }},
      {"--bot-seed",
       [](SimOptions& o, const std::string& v) {
         if (!ParseNumber(v, o.play.botSeed))
           return "--bot-seed needs a whole number, got '" + v + "'";
         return std::string();
       }},
      {"--aim-error",
       [](SimOptions& o, const std::string& v) {
         if (!ParseNumber(v, o.play.aimError) || !AimErrorAllowed(o.play.aimError))
           return "--aim-error needs screen pixels from 0 to 1000, got '" + v + "'";
         return std::string();
       }},
      {"--give-up",
       [](SimOptions& o, const std::string& v) {
         if (!ParseNumber(v, o.play.giveUpSeconds) || !GiveUpAllowed(o.play.giveUpSeconds))
           return "--give-up needs game seconds above 0, got '" + v + "'";
         return std::string();
       }},
      {"--data-dir",
       [](SimOptions& o, const std::string& v) {
         // An empty value passes here; ParseSimOptions refuses it afterwards together with a flag
         // that was left out.
         o.dataDir = v;
         return std::string();
       }},
      {"--result",
       [](SimOptions& o, const std::string& v) {
         o.resultFile = v;
         return std::string();
       }},
      {"--parent",
       [](SimOptions& o, const std::string& v) {
         int pid = 0;
         if (!ParseNumber(v, pid) || pid < 1) return "--parent needs a process id, got '" + v + "'";
         o.parent = pid;
         return std::string();
       }},
  };
  return flags;
}

// "--name value" or "--name=value"; every flag takes a value. `positional` takes the rest, when
// the mode has any.
std::string ParseFlags(const std::vector<std::string>& args, size_t from,
                       const std::map<std::string, Apply>& flags, SimOptions& options,
                       std::set<std::string>& seen, std::vector<std::string>* positional) {
  for (size_t i = from; i < args.size(); ++i) {
    std::string name = args[i], value;
    bool inlineValue = false;
    // Only an argument starting with "--" is split, so a directory named "a=b" stays whole. The
    // first '=' counts: "--out=a=b" sets --out to "a=b".
    if (const size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      inlineValue = true;
    }
    if (name == "--help") return "--help goes alone: popfield simulate --help";
    const auto it = flags.find(name);
    if (it == flags.end()) {
      // Modes without positional arguments pass null. Where they are taken, a mistyped flag such
      // as "--uot" is still an error and does not become a directory.
      if (positional && name.rfind("--", 0) != 0) {
        positional->push_back(args[i]);
        continue;
      }
      return "unknown argument '" + args[i] + "' (see popfield simulate --help)";
    }
    // `inlineValue` tells "--out=", which has an empty value, from "--out", whose value is the
    // next argument. That argument is taken as it stands, even if it begins with "--", and `++i`
    // keeps the loop from reading it again.
    if (!inlineValue) {
      if (i + 1 >= args.size()) return name + " needs a value (see popfield simulate --help)";
      value = args[++i];
    }
    // Recorded under the bare name, so "--runs 5 --runs=5" is a repeat too, even with equal
    // values.
    if (!seen.insert(name).second) return name + " is given twice";
    if (std::string error = it->second(options, value); !error.empty()) return error;
  }
  return {};
}

}  // namespace

SimParse ParseSimOptions(const std::vector<std::string>& args) {
  SimParse result;
  SimOptions& o = result.options;
  // The bot's own default is the human-like aim.
  o.config.aimError = o.play.aimError = AutoplayConfig{}.aimError;
  std::set<std::string> seen;
  // Help counts only as the sole argument. "help" followed by more falls through to the run mode,
  // where it is an unknown argument.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "help")) {
    o.mode = SimMode::Help;
    return result;
  }
  if (!args.empty() && args[0] == "merge") {
    o.mode = SimMode::Merge;
    static const std::map<std::string, Apply> mergeFlags = {{"--out", RunFlags().at("--out")}};
    result.error = ParseFlags(args, 1, mergeFlags, o, seen, &o.mergeDirs);
    if (result.error.empty() && o.mergeDirs.empty())
      result.error = "merge needs the directories of the shards to merge";
    return result;
  }
  if (!args.empty() && args[0] == "compare") {
    o.mode = SimMode::Compare;
    // Set before the flags are parsed, so that a given --out replaces it.
    o.outDir = "comparison";
    static const std::map<std::string, Apply> compareFlags = {{"--out", RunFlags().at("--out")}};
    result.error = ParseFlags(args, 1, compareFlags, o, seen, &o.compareDirs);
    if (result.error.empty() && o.compareDirs.size() != 2)
      result.error = "compare needs two report directories, A and B";
    return result;
  }
  if (!args.empty() && args[0] == "play") {
    o.mode = SimMode::Play;
    result.error = ParseFlags(args, 1, PlayFlags(), o, seen, nullptr);
    // Only these two are required; the stage, run and seeds keep the defaults of PlaySpec when not
    // given.
    if (result.error.empty() && (o.dataDir.empty() || o.resultFile.empty()))
      result.error = "play needs --data-dir and --result";
    return result;
  }
  if (!args.empty() && args[0] == "clean-up") {
    o.mode = SimMode::CleanUp;
    static const std::map<std::string, Apply> cleanUpFlags = {
        {"--dir", [](SimOptions& options, const std::string& v) {
           options.cleanUpDir = v;
           return std::string();
         }}};
    result.error = ParseFlags(args, 1, cleanUpFlags, o, seen, nullptr);
    if (result.error.empty() && o.cleanUpDir.empty()) result.error = "clean-up needs --dir";
    return result;
  }
  o.mode = SimMode::Run;
  // A copy, so that adding --resume leaves the shared table as it is.
  std::map<std::string, Apply> runFlags = RunFlags();
  runFlags["--resume"] = [](SimOptions& options, const std::string& v) {
    if (v.empty()) return std::string("--resume needs the directory of a stopped run");
    options.resumeDir = v;
    return std::string();
  };
  result.error = ParseFlags(args, 0, runFlags, o, seen, nullptr);
  if (result.error.empty() && seen.count("--resume")) {
    // The stopped run's report holds its options; another value would make another simulation.
    o.mode = SimMode::Resume;
    // The flags' values have been checked by now, so a bad --runs is reported as such first. The
    // set is sorted: with --runs and --aim-error both given, the message names --aim-error.
    for (const std::string& flag : seen) {
      if (flag == "--resume" || flag == "--jobs") continue;
      result.error = flag +
                     " cannot go with --resume (the run's own options are in its report; only "
                     "--jobs may change)";
      return result;
    }
    // The finished report goes back into the directory it was resumed from, which is why --out is
    // refused above.
    o.outDir = o.resumeDir;
    return result;
  }
  // The play count comes last because it is meaningful only with stages and runs given. Each flag
  // can be within its own limit and the product too large: stages 0-999 with 20000 runs make
  // 20,000,000 plays, above the 10,000,000 of kMaxPlays. The shard is not considered, so slicing
  // does not raise the limit.
  if (result.error.empty() && !seen.count("--stages"))
    result.error = "simulate needs --stages A-B (see popfield simulate --help)";
  else if (result.error.empty() && !seen.count("--runs"))
    result.error = "simulate needs --runs N (see popfield simulate --help)";
  else if (result.error.empty() && !PlayCountAllowed(o.config))
    result.error = "that is more than " + std::to_string(kMaxPlays) +
                   " plays; split the stages into several simulations";
  return result;
}

// The defaults quoted in the text (seed 1, 120 seconds, the two output directories) are written by
// hand and must be changed along with the code that sets them. The internal modes, play and
// clean-up, are not listed.
std::string SimHelpText() {
  return R"(popfield simulate - the balance simulator: the bot plays stages headless, many times

Usage: popfield simulate --stages A-B --runs N [--seed S] [--jobs J] [--out DIR]
                         [--aim-error PX] [--give-up SECONDS] [--shard K/N]
       popfield simulate --resume DIR [--jobs J]
       popfield simulate merge [--out DIR] SHARD_DIR...
       popfield simulate compare [--out DIR] A B

  --stages A-B          stage numbers to play (A alone: one stage)
  --runs N              plays of each stage, each from the lobby to its result (sub-stages 0 and 1)
  --seed S              seed every play's seeds are made from (default 1)
  --jobs J              plays at a time, each in its own worker process (default: the CPUs
                        this process may use, from its affinity and its cgroup's CPU quota)
  --out DIR             where the report goes (default: ./simulation)
  --aim-error PX        the bot's aim spread in screen pixels (default: the bot's human-like value)
  --give-up SECONDS     game seconds without a result before a play counts as stuck (default 120)
  --shard K/N           play only the K-th of N slices (K from 1), for a batch scheduler
  --resume DIR          finish a stopped run: play only the plays its report lacks
  merge SHARD_DIR...    combine the reports of all N slices into one report in --out; slices
                        played on other assets or by another version are refused
  compare A B           per stage, the clear rates of two reports, their difference and whether
                        it is significant (two-proportion test at 5 %), darts per clear; writes
                        compare.csv and compare.svg in --out (default: ./comparison)

The report in DIR: stages.csv and summary.json (per stage: clear rate with its 95 % interval,
failures by cause, darts and seconds per clear, longest combo; summary.json also the version and a
digest of the assets), plays.csv (every play, with its seeds) and balance.svg.
Exit code 0, 1 when some plays could not be played, 2 for bad arguments or unreadable input;
stopped by SIGINT or SIGTERM, the finished plays are kept in a report marked incomplete and the
code is 130 or 143. POPFIELD_LOG_LEVEL and POPFIELD_ASSET_DIR work as for the game (popfield
--help).
)";
}

}  // namespace app::sim
