// The developer overlay in the real program on an offscreen GL context: --dev shows the panel in
// the frame that the screenshot keeps; without it the same place shows only the game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/PngImage.h"
#include "../support/RunProgram.h"
#include "../support/TempDir.h"

namespace {

using testsupport::PixelRegion;
using testsupport::PngImage;

// The panel's opaque background, as the overlay sets it: (0.08, 0.09, 0.11).
const glm::ivec3 kPanel = {20, 23, 28};
// The panel opens at the top left; its lower half holds the time scale and the haptic list.
constexpr PixelRegion kPanelBody{12, 120, 240, 220};
constexpr PixelRegion kBesideThePanel{300, 300, 540, 960};

// Runs 30 frames in an offscreen window and reads the last one.
PngImage Shoot(const std::vector<std::string>& more) {
  testsupport::TempDir dir;
  std::vector<std::string> args = {"--frames",     "30",
                                   "--screenshot", (dir / "frame.png").string(),
                                   "--data-dir",   (dir / "data").string()};
  args.insert(args.end(), more.begin(), more.end());
  // The GL driver is unloaded at exit and what it keeps cannot be told from a leak of ours (its
  // frames have no module any more), so these runs are not leak-checked; the overlay's own code
  // is, on a window kept open, in the game tests.
  const auto run = testsupport::RunPopfield(
      args, {"SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null", "ASAN_OPTIONS=detect_leaks=0"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return PngImage::Load(dir / "frame.png");
}

TEST(DevOverlay, DevShowsThePanelInTheScreenshotOverTheGame) {
  const PngImage with = Shoot({"--dev"});
  const PngImage without = Shoot({});
  ASSERT_EQ(with.Width(), 540);
  ASSERT_EQ(without.Width(), 540);
  EXPECT_GT(with.ShareNear(kPanelBody, kPanel, 3), 0.4);
  EXPECT_LT(without.ShareNear(kPanelBody, kPanel, 3), 0.01);
  // Beside it the frame is the game's.
  EXPECT_LT(with.ShareNear(kBesideThePanel, kPanel, 3), 0.01);
}

}  // namespace
