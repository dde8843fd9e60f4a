// "popfield simulate compare A B": two reports stage by stage, to tell a designer's change from
// the noise of a finite number of plays. Both must come from the same bot (aim error and give-up
// time), or the difference would be the bot's; other assets or another version are the point of
// a comparison and are named, not refused.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/sim/Report.h"

namespace app::sim {

// The level of each stage's test.
inline constexpr double kSignificance = 0.05;

struct StageComparison {
  int stage = 0;
  std::optional<StageSummary> a, b;  // empty: the stage is not in that report
  std::optional<double> difference;  // B's clear rate minus A's
  std::optional<double> pValue;      // two-proportion test; empty when either has no plays
  bool significant = false;          // p below 5 %, read on its own
  bool significantAll = false;       // still so with Holm's correction over every tested stage
};

struct Comparison {
  std::vector<StageComparison> stages;  // every stage of either report, in order
  std::vector<std::string> notes;       // where the two come from, and what differs
  int tested = 0;                       // stages with a p-value
};

// Nothing, with one line in `error`, when the bot settings differ.
std::optional<Comparison> Compare(const ReadBack& a, const ReadBack& b, std::string& error);

// The per-stage table, and the listing printed to standard output (notes, table, caution).
std::string CompareCsv(const Comparison& comparison);
std::string CompareText(const Comparison& comparison, const std::string& nameA,
                        const std::string& nameB);

}  // namespace app::sim
