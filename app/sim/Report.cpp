/*
 * Turns play records into a report folder and reads such a folder back. WriteReport sorts the
 * records, has Summarize fold them into one row per stage, and writes the tables, the summary and
 * the chart. PlanPlays numbers the plays of a configuration and deals them to slices; PlannedCount
 * and RecordProblem repeat that numbering by arithmetic, so the three must change together.
 * ReadReport takes the configuration from summary.json first, because the rows of plays.csv and
 * the lines of the journal are checked against it, and then adds the journal's plays that the
 * table lacks.
 */
#include "app/sim/Report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <tuple>

#include "app/sim/Chart.h"
#include "app/sim/Journal.h"
#include "app/sim/JsonNumbers.h"
#include "app/sim/SafeFile.h"
#include "engine/core/FromChars.h"

namespace app::sim {

namespace {

// ParsePlaysCsv demands this exact line and then reads fields by position, so a new or moved
// column means changing PlaysCsv, the field count and the indices there as well.
constexpr const char* kPlaysHeader =
    "stage,run,game_seed,bot_seed,cleared,failure,darts,seconds,longest_combo,sub_stage,message";

double Round3(double value) {
  return std::round(value * 1000.0) / 1000.0;
}

// Three decimals match the step of RoundSeconds, so a play's seconds print the same after being
// read back.
std::string Fixed(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// A missing figure becomes an empty cell, so that it is not mistaken for a measured 0.
std::string Fixed(const std::optional<double>& value) {
  return value ? Fixed(*value) : "";
}

// A missing figure becomes null, the counterpart of the empty cell in the tables.
nlohmann::ordered_json JsonNumber(const std::optional<double>& value) {
  return value ? nlohmann::ordered_json(Round3(*value)) : nlohmann::ordered_json(nullptr);
}

// By stage, then by run: stage 1 run 9 comes before stage 2 run 0. Sorting with it keeps the files
// independent of the order in which the plays finished.
bool Canonical(const PlayRecord& a, const PlayRecord& b) {
  return std::tie(a.stage, a.run) < std::tie(b.stage, b.run);
}

// Quotes a field just when it needs it: a "b",c becomes "a ""b"",c". Line breaks turn into spaces
// because ParsePlaysCsv reads the table one line at a time, so a message does not get its breaks
// back.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"')
      quoted += "\"\"";
    else if (c == '\n' || c == '\r')
      quoted += ' ';
    else
      quoted += c;
  }
  return quoted + "\"";
}

// Splits one CSV line; a quoted field may hold commas and doubled quotes.
std::optional<std::vector<std::string>> SplitCsv(const std::string& line) {
  // Starting with one empty field and adding one at each separator keeps empty fields at the ends:
  // "a," gives two fields, the second empty.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c != '"')
        fields.back() += c;
      else if (i + 1 < line.size() && line[i + 1] == '"')
        fields.back() += '"', ++i;
      else
        quoted = false;
    } else if (c == '"' && fields.back().empty()) {
      // A quote opens a quoted field just while the field is still empty; in ab"c it is an
      // ordinary character.
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  // The line ended inside quotes, so where its last field stops is unknown.
  if (quoted) return std::nullopt;
  return fields;
}

// The conversion must use the whole text: 12x is refused, not read as 12.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = engine::FromChars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

// Nothing when the file cannot be opened; an empty file gives an empty string, which the callers
// then judge as content.
std::optional<std::string> ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

bool StagesAllowed(int first, int last) {
  return first >= 0 && last >= first && last <= kMaxStage;
}

bool RunsAllowed(int runs) {
  return runs >= 1 && runs <= kMaxRuns;
}

bool AimErrorAllowed(double px) {
  return std::isfinite(px) && px >= 0 && px <= kMaxAimError;
}

bool GiveUpAllowed(double seconds) {
  return std::isfinite(seconds) && seconds > 0 && seconds <= kMaxGiveUp;
}

// Slices are numbered from 1, so 1/1 is the whole run and 4/4 the last of four.
bool ShardAllowed(const Shard& shard) {
  return shard.count >= 1 && shard.count <= kMaxShards && shard.index >= 1 &&
         shard.index <= shard.count;
}

// Dividing the limit avoids multiplying stages by runs, which could overflow. Rounding down keeps
// the test exact: with a limit of 10 and 3 runs, 3 stages pass (9 plays) and 4 do not (12). The
// max keeps a run count of 0 from dividing by zero.
bool PlayCountAllowed(const SimConfig& config) {
  return static_cast<int64_t>(config.lastStage) - config.firstStage + 1 <=
         kMaxPlays / std::max(config.runs, 1);
}

// Gives the first problem found, or an empty string. A configuration that passes has at least one
// run and one slice, which the divisions and remainders in PlannedCount and RecordProblem need.
std::string ConfigProblem(const SimConfig& c, const Shard& shard) {
  // Nine significant digits tell any two float values apart, so a value just past a limit does not
  // print as the limit itself.
  auto number = [](double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.9g", value);
    return std::string(text);
  };
  if (!StagesAllowed(c.firstStage, c.lastStage))
    return "config.firstStage and lastStage are " + std::to_string(c.firstStage) + " and " +
           std::to_string(c.lastStage) +
           ", not 0 <= firstStage <= lastStage <= " + std::to_string(kMaxStage);
  if (!RunsAllowed(c.runs))
    return "config.runs is " + std::to_string(c.runs) + ", not from 1 to " +
           std::to_string(kMaxRuns);
  if (!PlayCountAllowed(c)) return "config plans more than " + std::to_string(kMaxPlays) + " plays";
  if (!AimErrorAllowed(c.aimError))
    return "config.aimError is " + number(c.aimError) + ", not from 0 to " + number(kMaxAimError);
  if (!GiveUpAllowed(c.giveUpSeconds))
    return "config.giveUpSeconds is " + number(c.giveUpSeconds) + ", not above 0 and up to " +
           number(kMaxGiveUp);
  if (!ShardAllowed(shard))
    return "shard is " + std::to_string(shard.index) + "/" + std::to_string(shard.count) +
           ", not K/N with 1 <= K <= N <= " + std::to_string(kMaxShards);
  return {};
}

// Expects a configuration and slice that ConfigProblem accepts, since it takes a remainder by
// shard.count. The callers pass the seed names as their file spells them, so that a message points
// at the column or key to look for.
std::string RecordProblem(const PlayRecord& r, const SimConfig& config, const Shard& shard,
                          const char* gameSeedField, const char* botSeedField) {
  const std::string play = "stage " + std::to_string(r.stage) + " run " + std::to_string(r.run);
  if (r.stage < config.firstStage || r.stage > config.lastStage || r.run < 0 ||
      r.run >= config.runs)
    return play + " is not a play of this simulation";
  // The play's place in the order PlanPlays walks. With firstStage 5 and 10 runs, stage 7 run 3 is
  // 2 * 10 + 3 = 23; among 4 slices 23 % 4 is 3, so it belongs to slice 4.
  const int64_t index = static_cast<int64_t>(r.stage - config.firstStage) * config.runs + r.run;
  if (index % shard.count != shard.index - 1) return play + " is out of its slice";
  // The seeds follow from the configuration alone, so a record from a simulation with another seed
  // is caught here even if its stage and run fit.
  const PlaySpec spec =
      MakePlaySpec(config.seed, r.stage, r.run, config.aimError, config.giveUpSeconds);
  if (r.gameSeed != spec.gameSeed)
    return play + ": " + gameSeedField + " " + std::to_string(r.gameSeed) +
           " is not the seed this simulation gives it (" + std::to_string(spec.gameSeed) + ")";
  if (r.botSeed != spec.botSeed)
    return play + ": " + botSeedField + " " + std::to_string(r.botSeed) +
           " is not the seed this simulation gives it (" + std::to_string(spec.botSeed) + ")";
  return {};
}

// Takes its own copy to sort and interpolates between the two nearest values. For 10, 20, 40 and p
// = 0.9 the position is 1.8, so the result is 20 + (40 - 20) * 0.8 = 36. No values give no
// quantile.
std::optional<double> Quantile(std::vector<double> values, double p) {
  if (values.empty()) return std::nullopt;
  std::sort(values.begin(), values.end());
  const double at = std::clamp(p, 0.0, 1.0) * static_cast<double>(values.size() - 1);
  const size_t below = static_cast<size_t>(std::floor(at));
  // At p = 1, or with a single value, the position is the last index and there is nothing above it
  // to read.
  const size_t above = std::min(below + 1, values.size() - 1);
  const double f = at - static_cast<double>(below);
  return values[below] + (values[above] - values[below]) * f;
}

// Sorting a copy puts the plays of a stage next to each other, so one pass can close a summary
// when the stage number changes. Stages without records get no row.
std::vector<StageSummary> Summarize(const std::vector<PlayRecord>& unsorted) {
  std::vector<PlayRecord> records = unsorted;
  std::sort(records.begin(), records.end(), Canonical);
  std::vector<StageSummary> stages;
  size_t i = 0;
  while (i < records.size()) {
    StageSummary s;
    s.stage = records[i].stage;
    std::vector<double> darts, seconds, combos;
    double playedSeconds = 0;
    // Moves the outer loop's index on, so the next round starts at the next stage. The first
    // record matches its own stage, so each round makes progress.
    for (; i < records.size() && records[i].stage == s.stage; ++i) {
      const PlayRecord& r = records[i];
      ++s.plays;
      switch (r.failure) {
        case Failure::None:
          break;
        case Failure::Dark:
          ++s.dark;
          break;
        case Failure::Stuck:
          ++s.stuck;
          break;
        case Failure::Other:
          ++s.other;
          break;
        case Failure::Error:
          ++s.errors;
          // Continues the record loop, not just the switch: an error counts as a play and an
          // error, but adds nothing to the times, combos or rates.
          continue;
      }
      // Time and combos are taken from failed plays too, while darts and seconds below come from
      // cleared plays alone.
      playedSeconds += r.seconds;
      combos.push_back(r.longestCombo);
      s.longestCombo = std::max(s.longestCombo, r.longestCombo);
      if (!r.cleared) continue;
      ++s.cleared;
      darts.push_back(r.darts);
      seconds.push_back(r.seconds);
    }
    // Errors leave the denominator: 10 plays with 2 errors and 6 clears give 6 / 8 = 0.75. When
    // all plays are errors the rate stays empty.
    const int played = s.plays - s.errors;
    if (played > 0) s.clearRate = static_cast<double>(s.cleared) / played;
    s.clearInterval = WilsonInterval(s.cleared, played);
    s.dartsMedian = Quantile(darts, 0.5);
    s.dartsP90 = Quantile(darts, 0.9);
    s.secondsMedian = Quantile(seconds, 0.5);
    s.secondsP90 = Quantile(seconds, 0.9);
    // The time spent for each clear, failures included: clears of 30 and 40 seconds and a failure
    // of 50 give 120 / 2 = 60, where the median of the clears is 35.
    if (s.cleared > 0) s.secondsPerClear = playedSeconds / s.cleared;
    s.comboMedian = Quantile(combos, 0.5);
    stages.push_back(s);
  }
  return stages;
}

std::vector<PlaySpec> PlanPlays(const SimConfig& config, const Shard& shard) {
  std::vector<PlaySpec> plays;
  // Dealt out in turn rather than cut in blocks, so that every shard gets early and late stages
  // alike and the shards take about as long as each other.
  size_t index = 0;
  // The index runs on from stage to stage instead of starting over. With 2 stages, 3 runs and 2
  // slices, slice 1 gets 0, 2 and 4: runs 0 and 2 of the first stage and run 1 of the second.
  for (int stage = config.firstStage; stage <= config.lastStage; ++stage)
    for (int run = 0; run < config.runs; ++run, ++index)
      if (static_cast<int>(index % static_cast<size_t>(shard.count)) == shard.index - 1)
        plays.push_back(
            MakePlaySpec(config.seed, stage, run, config.aimError, config.giveUpSeconds));
  return plays;
}

// The size of PlanPlays' list without building it; the product is taken in 64 bits.
int64_t PlannedCount(const SimConfig& config, const Shard& shard) {
  const int64_t total =
      static_cast<int64_t>(config.lastStage - config.firstStage + 1) * config.runs;
  // Plays index, index + count, ... (from 0) of the whole belong to the slice of `index` + 1.
  const int64_t first = shard.index - 1;
  // Division rounded up. For 10 plays in 4 slices, slice 1 gets (10 - 0 + 3) / 4 = 3 and slice 4
  // gets (10 - 3 + 3) / 4 = 2. A slice numbered beyond the number of plays gets 0.
  return total > first ? (total - first + shard.count - 1) / shard.count : 0;
}

// Header and rows agree by position alone, so a column has to be added at the same place in both.
std::string StagesCsv(const std::vector<StageSummary>& stages) {
  std::string out =
      "stage,plays,cleared,clear_rate,clear_low,clear_high,failed_dark,failed_stuck,failed_other,"
      "errors,darts_median,"
      "darts_p90,seconds_median,seconds_p90,seconds_per_clear,longest_combo,combo_median\n";
  for (const StageSummary& s : stages) {
    out += std::to_string(s.stage) + ',' + std::to_string(s.plays) + ',' +
           std::to_string(s.cleared) + ',' + Fixed(s.clearRate) + ',' +
           Fixed(s.clearInterval ? std::optional(s.clearInterval->low) : std::nullopt) + ',' +
           Fixed(s.clearInterval ? std::optional(s.clearInterval->high) : std::nullopt) + ',' +
           std::to_string(s.dark) + ',' + std::to_string(s.stuck) + ',' + std::to_string(s.other) +
           ',' + std::to_string(s.errors) + ',' + Fixed(s.dartsMedian) + ',' + Fixed(s.dartsP90) +
           ',' + Fixed(s.secondsMedian) + ',' + Fixed(s.secondsP90) + ',' +
           Fixed(s.secondsPerClear) + ',' + std::to_string(s.longestCombo) + ',' +
           Fixed(s.comboMedian) + '\n';
  }
  return out;
}

// ReadReport reads back config, shard, provenance and missingPlays by these key names, so renaming
// one means changing the reader too. The totals and the stage list are not read there; the plays
// themselves come from plays.csv.
std::string SummaryJson(const SimConfig& config, const Shard& shard, const Provenance& provenance,
                        const std::vector<PlayRecord>& records,
                        const std::vector<StageSummary>& stages) {
  using Json = nlohmann::ordered_json;
  Json json;
  json["config"] = {{"firstStage", config.firstStage},
                    {"lastStage", config.lastStage},
                    {"runs", config.runs},
                    {"seed", config.seed},
                    {"aimError", Round3(config.aimError)},
                    {"giveUpSeconds", Round3(config.giveUpSeconds)}};
  // Only a slice says so: a merge of all slices reads like the whole run.
  if (!shard.Whole()) json["shard"] = {{"index", shard.index}, {"count", shard.count}};
  // What the plays were played on. The options that shape the plays are all in "config" (and
  // "shard"); --jobs and --out change no figure and are left out, so that the same simulation
  // gives the same file however it was run.
  json["provenance"] = {{"version", provenance.version},
                        {"assetDigest", provenance.assetDigest},
                        {"assetFiles", provenance.assetFiles}};
  // Error records count as present, so a report can be complete and still hold errors. The limit
  // at 0 keeps a surplus of records from giving a negative count.
  const int64_t missing =
      std::max<int64_t>(0, PlannedCount(config, shard) - static_cast<int64_t>(records.size()));
  json["complete"] = missing == 0;
  if (missing > 0) json["missingPlays"] = missing;
  int cleared = 0, errors = 0;
  for (const PlayRecord& r : records) {
    cleared += r.cleared ? 1 : 0;
    errors += r.failure == Failure::Error ? 1 : 0;
  }
  json["plays"] = records.size();
  json["cleared"] = cleared;
  json["errors"] = errors;
  // Made an array outright, because a default JSON value is null and a report without plays should
  // still show an empty list.
  Json list = Json::array();
  for (const StageSummary& s : stages) {
    list.push_back(
        {{"stage", s.stage},
         {"plays", s.plays},
         {"cleared", s.cleared},
         {"clearRate", JsonNumber(s.clearRate)},
         {"clearRate95", s.clearInterval ? Json{{"low", Round3(s.clearInterval->low)},
                                                {"high", Round3(s.clearInterval->high)}}
                                         : Json(nullptr)},
         {"failures",
          {{"dark", s.dark}, {"stuck", s.stuck}, {"other", s.other}, {"error", s.errors}}},
         {"dartsPerClear",
          {{"median", JsonNumber(s.dartsMedian)}, {"p90", JsonNumber(s.dartsP90)}}},
         {"secondsPerClear",
          {{"median", JsonNumber(s.secondsMedian)},
           {"p90", JsonNumber(s.secondsP90)},
           {"withFailedTries", JsonNumber(s.secondsPerClear)}}},
         {"longestCombo", s.longestCombo},
         {"comboMedian", JsonNumber(s.comboMedian)}});
  }
  json["stages"] = std::move(list);
  return json.dump(2) + "\n";
}

// Leaves out frames, the one field of a record that the table does not hold. ReadReport also calls
// this with a single record to get a text it can compare.
std::string PlaysCsv(const std::vector<PlayRecord>& records) {
  std::string out = std::string(kPlaysHeader) + "\n";
  for (const PlayRecord& r : records) {
    out += std::to_string(r.stage) + ',' + std::to_string(r.run) + ',' +
           std::to_string(r.gameSeed) + ',' + std::to_string(r.botSeed) + ',' +
           (r.cleared ? "1" : "0") + ',' + std::string(ToString(r.failure)) + ',' +
           std::to_string(r.darts) + ',' + Fixed(r.seconds) + ',' + std::to_string(r.longestCombo) +
           ',' + std::to_string(r.subStage) + ',' + CsvField(r.message) + '\n';
  }
  return out;
}

// Takes the whole table or nothing: the first bad line ends the reading, and its number and fault
// go into the error.
std::optional<std::vector<PlayRecord>> ParsePlaysCsv(const std::string& text, std::string& error,
                                                     const RecordCheck& check) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kPlaysHeader) {
    error = "line 1: not a plays table (its header differs)";
    return std::nullopt;
  }
  std::vector<PlayRecord> records;
  for (int number = 2; std::getline(in, line); ++number) {
    if (line.empty()) continue;
    auto bad = [&](const std::string& what) {
      error = "line " + std::to_string(number) + ": " + what;
      return std::nullopt;
    };
    const std::optional<std::vector<std::string>> fields = SplitCsv(line);
    if (!fields || fields->size() != 11) return bad("needs 11 fields");
    const std::vector<std::string>& f = *fields;
    PlayRecord r;
    int cleared = 0;
    if (!ParseNumber(f[0], r.stage) || r.stage < 0) return bad("bad stage '" + f[0] + "'");
    if (!ParseNumber(f[1], r.run) || r.run < 0) return bad("bad run '" + f[1] + "'");
    if (!ParseNumber(f[2], r.gameSeed) || !ParseNumber(f[3], r.botSeed)) return bad("bad seed");
    if (!ParseNumber(f[4], cleared) || cleared < 0 || cleared > 1) return bad("bad cleared flag");
    r.cleared = cleared == 1;
    const std::optional<Failure> failure = FailureFromString(f[5]);
    // The same rule as in FromJsonLine: a cleared play has the cause None, and a play that did not
    // clear has another one.
    if (!failure || (*failure == Failure::None) != r.cleared)
      return bad("bad failure cause '" + f[5] + "'");
    r.failure = *failure;
    if (!ParseNumber(f[6], r.darts) || r.darts < 0) return bad("bad darts '" + f[6] + "'");
    // The words inf and nan can parse as floating-point numbers, so a finite value is asked for
    // separately.
    if (!ParseNumber(f[7], r.seconds) || !std::isfinite(r.seconds) || r.seconds < 0)
      return bad("bad seconds '" + f[7] + "'");
    r.seconds = RoundSeconds(r.seconds);
    if (!ParseNumber(f[8], r.longestCombo) || r.longestCombo < 0) return bad("bad combo");
    if (!ParseNumber(f[9], r.subStage) || r.subStage < 0) return bad("bad sub-stage");
    r.message = f[10];
    // Runs last, when the fields are parsed and in range, so the check can rely on them.
    if (check)
      if (std::string wrong = check(r); !wrong.empty()) return bad(wrong);
    records.push_back(std::move(r));
  }
  return records;
}

// Takes the records by value because it sorts them, leaving the caller's order alone.
bool WriteReport(const std::filesystem::path& dir, const SimConfig& config, const Shard& shard,
                 const Provenance& provenance, std::vector<PlayRecord> records,
                 std::string& error) {
  std::sort(records.begin(), records.end(), Canonical);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return error = "cannot create " + dir.string() + ": " + ec.message(), false;
  const std::vector<StageSummary> stages = Summarize(records);
  const int64_t missing =
      std::max<int64_t>(0, PlannedCount(config, shard) - static_cast<int64_t>(records.size()));
  // Written in this order, stopping at the first failure, whose error is kept; files later in the
  // chain are then not written by this call.
  return WriteFileSafely(dir / "plays.csv", PlaysCsv(records), error) &&
         WriteFileSafely(dir / "stages.csv", StagesCsv(stages), error) &&
         WriteFileSafely(dir / "summary.json",
                         SummaryJson(config, shard, provenance, records, stages), error) &&
         WriteFileSafely(dir / "balance.svg", BalanceChartSvg(config, stages, missing), error);
}

// Gives the full report or nothing, with the file at fault named at the start of the error.
std::optional<ReadBack> ReadReport(const std::filesystem::path& dir, std::string& error) {
  const std::filesystem::path summaryFile = dir / "summary.json";
  const std::optional<std::string> summary = ReadFile(summaryFile);
  if (!summary) return error = summaryFile.string() + ": cannot be read", std::nullopt;
  const nlohmann::json json = nlohmann::json::parse(*summary, nullptr, false);
  ReadBack back;
  // The number readers, at and get throw without knowing the file; the catch below puts its name
  // in front.
  try {
    if (!json.is_object()) throw std::runtime_error("not a JSON object");
    const nlohmann::json& c = json.at("config");
    back.config.firstStage = WholeNumber<int>(c, "firstStage", "config.");
    back.config.lastStage = WholeNumber<int>(c, "lastStage", "config.");
    back.config.runs = WholeNumber<int>(c, "runs", "config.");
    back.config.seed = WholeNumber<uint64_t>(c, "seed", "config.");
    const double aimError = FiniteNumber(c, "aimError", "config.");
    back.config.giveUpSeconds = FiniteNumber(c, "giveUpSeconds", "config.");
    // Checked before it is narrowed, as the flag is.
    if (!AimErrorAllowed(aimError))
      throw std::runtime_error("config.aimError is " + c.at("aimError").dump() +
                               ", not from 0 to 1000");
    back.config.aimError = static_cast<float>(aimError);
    // SummaryJson writes this key just for a slice, so without it the shard keeps its starting
    // value.
    if (json.contains("shard")) {
      back.shard.index = WholeNumber<int>(json["shard"], "index", "shard.");
      back.shard.count = WholeNumber<int>(json["shard"], "count", "shard.");
    }
    if (json.contains("provenance")) {
      const nlohmann::json& p = json["provenance"];
      back.provenance =
          Provenance{p.at("version").get<std::string>(), p.at("assetDigest").get<std::string>(),
                     WholeNumber<size_t>(p, "assetFiles", "provenance.")};
    }
    back.missing = json.contains("missingPlays") ? WholeNumber<int64_t>(json, "missingPlays") : 0;
  } catch (const std::exception& e) {
    error = summaryFile.string() + ": " + e.what();
    return std::nullopt;
  }
  // Has to pass before any row is read, since RecordProblem takes a remainder by the slice count
  // and works out seeds from this configuration.
  if (std::string wrong = ConfigProblem(back.config, back.shard); !wrong.empty()) {
    error = summaryFile.string() + ": " + wrong;
    return std::nullopt;
  }
  const std::filesystem::path playsFile = dir / "plays.csv";
  const std::optional<std::string> plays = ReadFile(playsFile);
  if (!plays) return error = playsFile.string() + ": cannot be read", std::nullopt;
  std::string why;
  std::optional<std::vector<PlayRecord>> records =
      ParsePlaysCsv(*plays, why, [&](const PlayRecord& r) {
        return RecordProblem(r, back.config, back.shard, "game_seed", "bot_seed");
      });
  if (!records) return error = playsFile.string() + " " + why, std::nullopt;
  back.records = std::move(*records);

  // Plays finished after plays.csv was written. One that is in plays.csv as well (the run was
  // killed between writing the report and removing the journal) must be the same play.
  const std::filesystem::path journalFile = dir / kJournalFile;
  std::error_code ec;
  // symlink_status looks at the name itself, so a link that leads nowhere still counts as a
  // journal and ends in a read error instead of being passed over.
  if (!std::filesystem::exists(std::filesystem::symlink_status(journalFile, ec))) return back;
  const std::optional<std::string> journal = ReadFile(journalFile);
  if (!journal) return error = journalFile.string() + ": cannot be read", std::nullopt;
  // Each table row as text, by stage and run. Comparing text leaves out frames, which the journal
  // holds and the table does not, and compares seconds to three decimals.
  std::map<std::pair<int, int>, std::string> rows;
  for (const PlayRecord& r : back.records) rows[{r.stage, r.run}] = PlaysCsv({r});
  std::set<std::pair<int, int>> journaled;
  std::vector<PlayRecord> later;
  // The check does more than judge: it also notes each play seen and collects those the table
  // lacks in later. The parsed list itself is used just to learn whether all lines passed.
  const std::optional<std::vector<PlayRecord>> lines =
      ParseJournal(*journal, why, [&](const PlayRecord& r) {
        if (std::string wrong = RecordProblem(r, back.config, back.shard, "gameSeed", "botSeed");
            !wrong.empty())
          return wrong;
        const std::string play =
            "stage " + std::to_string(r.stage) + " run " + std::to_string(r.run);
        // insert reports false for a stage and run already seen in this journal.
        if (!journaled.insert({r.stage, r.run}).second) return play + " is there twice";
        if (const auto row = rows.find({r.stage, r.run}); row != rows.end()) {
          if (row->second != PlaysCsv({r})) return play + " differs from its row in plays.csv";
        } else {
          later.push_back(r);
        }
        return std::string();
      });
  if (!lines) return error = journalFile.string() + " " + why, std::nullopt;
  // Added after the table's rows, so the records are no longer in order of stage and run;
  // Summarize and WriteReport sort for themselves.
  for (PlayRecord& r : later) back.records.push_back(std::move(r));
  return back;
}

}  // namespace app::sim
