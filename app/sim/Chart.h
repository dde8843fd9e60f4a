// The simulator's charts: clear rate (with its 95 % interval) and darts per clear against the
// stage number, of one report or of two compared, as self-contained SVG pictures a designer
// opens in a browser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/sim/Compare.h"
#include "app/sim/Report.h"

namespace app::sim {

// `missing`: planned plays the report lacks (a stopped run), which the title then says.
std::string BalanceChartSvg(const SimConfig& config, const std::vector<StageSummary>& stages,
                            int64_t missing = 0);
std::string CompareChartSvg(const Comparison& comparison, const std::string& nameA,
                            const std::string& nameB);

}  // namespace app::sim
