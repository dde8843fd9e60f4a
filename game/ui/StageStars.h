// The stars a cleared stage earns: three, two or one from the darts it took against the balloons
// that had to burst (both sub-stages together), so that a stage of many balloons is judged by the
// same measure as a small one. A clear always earns one; the thresholds are designer data (the
// result screen's fields) and read as "at most this many darts per balloon".
#pragma once

namespace game {

struct StarThresholds {
  float threeStars = 0.6f;  // darts per balloon, at most, for three stars
  float twoStars = 0.9f;    // and for two
};

inline constexpr int kMaxStars = 3;

// 1 to 3 for a clear; a stage without balloons to count (none to miss) earns three.
int StarsFor(int darts, int balloons, const StarThresholds& thresholds);

}  // namespace game
