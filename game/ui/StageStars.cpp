#include "game/ui/StageStars.h"

#include <cmath>

namespace game {

int StarsFor(int darts, int balloons, const StarThresholds& thresholds) {
  if (balloons <= 0) return kMaxStars;
  // The allowance is rounded up to whole darts: 1.5 darts a balloon over 5 balloons allows 8.
  auto within = [&](float perBalloon) {
    return darts <= static_cast<int>(std::ceil(perBalloon * static_cast<float>(balloons) - 1e-4f));
  };
  if (within(thresholds.threeStars)) return 3;
  if (within(thresholds.twoStars)) return 2;
  return 1;
}

}  // namespace game
