/*
 * Computes the interval of one rate, the p-value for two rates, and which of many p-values hold up
 * together. The functions are pure and share only the constant for 95 %.
 */
#include "app/sim/Stats.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace app::sim {

namespace {

// The standard normal quantile of 0.975: a two-sided 95 %.
constexpr double kZ95 = 1.959963984540054;

}  // namespace

std::optional<Interval> WilsonInterval(int successes, int trials) {
  if (trials <= 0) return std::nullopt;
  const double n = trials;
  const double p = static_cast<double>(successes) / n;
  const double z2 = kZ95 * kZ95;
  const double denominator = 1 + z2 / n;
  const double centre = (p + z2 / (2 * n)) / denominator;
  // For 0 of 10 the centre and this half width are both about 0.139, giving 0 to about 0.28; the
  // clamps below absorb rounding.
  const double half = kZ95 / denominator * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n));
  return Interval{std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

std::optional<double> TwoProportionPValue(int x1, int n1, int x2, int n2) {
  if (n1 <= 0 || n2 <= 0) return std::nullopt;
  const double p1 = static_cast<double>(x1) / n1, p2 = static_cast<double>(x2) / n2;
  const double pooled = static_cast<double>(x1 + x2) / (n1 + n2);
  const double spread = pooled * (1 - pooled) * (1.0 / n1 + 1.0 / n2);
  // Also keeps the division below from being by zero.
  if (spread <= 0) return 1.0;
  const double z = std::abs(p1 - p2) / std::sqrt(spread);
  return std::erfc(z / std::sqrt(2.0));
}

std::vector<bool> HolmSignificant(const std::vector<double>& pValues, double alpha) {
  std::vector<size_t> order(pValues.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return pValues[a] < pValues[b]; });
  std::vector<bool> significant(pValues.size(), false);
  const size_t m = pValues.size();
  for (size_t rank = 0; rank < m; ++rank) {
    // With alpha 0.05, the p-values 0.01, 0.03 and 0.04 meet limits 0.0167, 0.025 and 0.05. The
    // second fails, so 0.04 is not tried.
    if (pValues[order[rank]] > alpha / static_cast<double>(m - rank)) break;
    significant[order[rank]] = true;
  }
  return significant;
}

}  // namespace app::sim
