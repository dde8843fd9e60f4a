// The simulator's chart: clear rate and darts per clear against the stage number, as a
// self-contained SVG picture a designer opens in a browser.
#pragma once

#include <string>
#include <vector>

#include "app/sim/Report.h"

namespace app::sim {

std::string BalanceChartSvg(const SimConfig& config, const std::vector<StageSummary>& stages);

}  // namespace app::sim
