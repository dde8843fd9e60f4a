// The simulator's statistics: how far a clear rate of a few plays can be trusted (the Wilson
// score interval) and whether two clear rates differ by more than chance (the two-proportion
// test), with the correction a list of many stages needs.
#pragma once

#include <optional>
#include <vector>

namespace app::sim {

struct Interval {
  double low = 0;
  double high = 0;
};

// The 95 % Wilson score interval of `successes` in `trials`; nothing for no trials. Unlike the
// plain rate plus or minus two standard errors it stays inside 0..1 and keeps its width at 0 or
// all successes, which is where small runs of easy and hard stages sit.
std::optional<Interval> WilsonInterval(int successes, int trials);

// The two-sided p-value of the pooled two-proportion z-test of x1 of n1 against x2 of n2;
// nothing when either has no trials. Equal rates of 0 or 1 (no spread to test against) give 1.
std::optional<double> TwoProportionPValue(int x1, int n1, int x2, int n2);

// Holm's step-down correction at `alpha`: which of the p-values stay significant when all of
// them are read together (the chance of any false alarm among them kept at `alpha`).
std::vector<bool> HolmSignificant(const std::vector<double>& pValues, double alpha);

}  // namespace app::sim
