// The real program in a real GL context (the offscreen video driver), driven by scripted touches
// or the bot, judged by the pixels of its last frame. The checks look at regions and colours of the
// 540 × 960 window, never at whole-image hashes, so lighting or font changes do not break them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/PngImage.h"
#include "../support/RunProgram.h"
#include "../support/TempDir.h"

namespace {

using testsupport::HexColour;
using testsupport::PixelRegion;
using testsupport::PngImage;

const std::string kScripts = std::string(POPFIELD_TEST_DATA_DIR) + "/scripts/";

// Stage 0's colour pair: the background and balloons, and the paint of their splashes.
const glm::ivec3 kStageColour = HexColour("#FF6F61");
const glm::ivec3 kSplashColour = HexColour("#2EC4B6");
const glm::ivec3 kLobbyButton = HexColour("#1D2540");  // the lobby's navy buttons
const glm::ivec3 kNextGreen = HexColour("#7BC950");

// Regions of the portrait window.
constexpr PixelRegion kFollowButton{30, 36, 140, 80};
constexpr PixelRegion kTapToPlay{140, 608, 400, 656};
// The hint's left end ("TA"), beside where a held finger's landing mark lies.
constexpr PixelRegion kTapToPlayLeft{140, 608, 205, 656};
constexpr PixelRegion kBalloonRow{10, 230, 530, 392};
constexpr PixelRegion kToMarker{398, 118, 442, 162};
constexpr PixelRegion kToMarkerCentre{411, 131, 428, 148};
constexpr PixelRegion kAboveTheFinger{260, 400, 272, 560};  // the held dart's shaft
constexpr PixelRegion kEmptyField{16, 430, 40, 590};        // beside the title, below the balloons
constexpr PixelRegion kSplashSpot{200, 400, 330, 500};
constexpr PixelRegion kPromotionTile{420, 669, 521, 850};  // the clip within its panel
constexpr PixelRegion kResultPanel{80, 330, 460, 630};
constexpr PixelRegion kNextButton{160, 645, 380, 695};
constexpr PixelRegion kSoundSwitchLeft{343, 425, 375, 455};
constexpr PixelRegion kSoundSwitchRight{395, 425, 427, 455};

// Runs the windowed program to its end and reads the last frame of a window of `size` pixels.
// The seed is fixed (a window would take a new one from the clock).
PngImage Shoot(const testsupport::TempDir& dir, const std::string& name,
               std::vector<std::string> args, glm::ivec2 size = {540, 960}) {
  const std::filesystem::path shot = dir / (name + ".png");
  args.insert(args.begin(), {"--seed", "1"});
  args.insert(args.end(), {"--data-dir", (dir / "data").string(), "--screenshot", shot.string()});
  if (size != glm::ivec2(540, 960))
    args.insert(args.end(), {"--size", std::to_string(size.x) + "x" + std::to_string(size.y)});
  // The GL driver keeps a little memory until it is unloaded at exit, which the leak checker of
  // the sanitizer build would report as the program's; the game's own code is leak-checked in the
  // tests that keep one window open.
  const testsupport::ProgramResult run = testsupport::RunPopfield(
      args, {"SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null", "ASAN_OPTIONS=detect_leaks=0"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  PngImage image = PngImage::Load(shot);
  EXPECT_EQ(image.Width(), size.x) << name;
  EXPECT_EQ(image.Height(), size.y) << name;
  return image;
}

// The share of a region's pixels clearly darker than the stage colour: the shaded sides of
// balloons.
double ShareOfShading(const PngImage& image, PixelRegion region) {
  long dark = 0, total = 0;
  for (int y = region.y0; y < region.y1; ++y)
    for (int x = region.x0; x < region.x1; ++x, ++total) {
      const glm::ivec3 c = image.At(x, y);
      dark += c.r < kStageColour.r * 0.8 && c.g < kStageColour.g * 0.8;
    }
  return static_cast<double>(dark) / total;
}

class Screenshot : public ::testing::Test {
 protected:
  void SetUp() override {
    lobby_ = Shoot(dir_, "lobby", {"--seconds", "1.6"});
    ASSERT_GT(lobby_.Width(), 0);
  }
  testsupport::TempDir dir_;
  PngImage lobby_;
};

TEST_F(Screenshot, TheLobbyIsDrawnOverThePreparedStage) {
  EXPECT_GT(lobby_.ShareNear(kFollowButton, kLobbyButton, 30), 0.5) << "the lobby's buttons";
  // White on its dark plate; at the blink's faintest it is still far brighter than the plate.
  EXPECT_GT(lobby_.ShareBrighterThan(kTapToPlay, 150), 0.08) << "the play hint, blinking or not";
  EXPECT_GT(ShareOfShading(lobby_, kBalloonRow), 0.05) << "stage 0's balloons under the lobby";
  EXPECT_GT(lobby_.ShareBrighterThan(kToMarker, 240), 0.2)
      << "the progress bar's next-stage marker, a white ring";
  EXPECT_GT(lobby_.ShareNear(kToMarkerCentre, HexColour("#151A2B"), 40), 0.5)
      << "around the dark centre its number stands on";
  EXPECT_GT(lobby_.ShareNear(kEmptyField, kStageColour, 40), 0.9) << "an empty playfield";
  // The promoted game's clip plays in the corner tile: its first picture is a dark night sky.
  EXPECT_GT(lobby_.ShareNear(kPromotionTile, {29, 52, 86}, 30), 0.5) << "the cross-promotion clip";
}

TEST_F(Screenshot, ATouchStartsPlayWithADartUnderTheFinger) {
  const PngImage play =
      Shoot(dir_, "play", {"--script", kScripts + "hold.json", "--seconds", "2.2"});
  EXPECT_LT(play.ShareNear(kFollowButton, kLobbyButton, 30), 0.05) << "the lobby is gone";
  EXPECT_GT(lobby_.ShareBrighterThan(kTapToPlayLeft, 150), 0.05) << "the hint's left end";
  EXPECT_LT(play.ShareBrighterThan(kTapToPlayLeft, 190), 0.01) << "the play hint is gone";
  EXPECT_GT(ShareOfShading(play, kBalloonRow), 0.05) << "the stage stays";
  EXPECT_LT(play.ShareNear(kAboveTheFinger, kStageColour, 40), 0.5)
      << "a dart stands just above the finger";
}

TEST_F(Screenshot, ABurstPaintsASplashOfTheStageColourOnThePlayfield) {
  EXPECT_LT(lobby_.ShareNear(kSplashSpot, kSplashColour, 30), 0.01);
  const PngImage burst =
      Shoot(dir_, "burst", {"--script", kScripts + "throw.json", "--seconds", "3.0"});
  EXPECT_GT(burst.ShareNear(kSplashSpot, kSplashColour, 30), 0.25);
}

TEST_F(Screenshot, AClearedStageShowsTheResultPanelWithItsNextButton) {
  const PngImage result = Shoot(dir_, "result", {"--autoplay", "--stages", "1"});
  EXPECT_GT(result.ShareBrighterThan(kResultPanel, 240), 0.6) << "the white result panel";
  EXPECT_GT(result.ShareNear(kNextButton, kNextGreen, 30), 0.6) << "the next button";
}

TEST_F(Screenshot, ASettingsSwitchFlipsAndStaysFlippedAfterARestart) {
  const glm::ivec3 onGreen = HexColour("#7BAC15");  // the switch ball when on
  const PngImage before =
      Shoot(dir_, "before", {"--script", kScripts + "settings-open.json", "--seconds", "2.0"});
  EXPECT_GT(before.ShareNear(kSoundSwitchRight, onGreen, 40), 0.6) << "sound starts on";

  const PngImage flipped = Shoot(
      dir_, "flipped", {"--script", kScripts + "settings-flip-sound.json", "--seconds", "2.4"});
  EXPECT_LT(flipped.ShareNear(kSoundSwitchRight, onGreen, 40), 0.05);
  EXPECT_GT(flipped.ShareBrighterThan(kSoundSwitchRight, 200), 0.6)
      << "the ball has left the right";
  EXPECT_LT(flipped.ShareBrighterThan(kSoundSwitchLeft, 200), 0.4) << "and stands grey on the left";

  // A new run over the same save opens the panel only: the switch is drawn as it was left.
  const PngImage restarted =
      Shoot(dir_, "restarted", {"--script", kScripts + "settings-open.json", "--seconds", "2.0"});
  EXPECT_LT(restarted.ShareNear(kSoundSwitchRight, onGreen, 40), 0.05);
  EXPECT_LT(restarted.ShareBrighterThan(kSoundSwitchLeft, 200), 0.4);
}

// A 9:19.5 phone (1080 × 2340) sees the designed view's whole width: stage 0's outer balloons end
// inside the screen's edges, the playfield reaches the top of the taller screen, and the
// interface is laid out for the screen it is on (twice the reference size across).
TEST_F(Screenshot, ATallPhoneShowsEveryBalloonOfTheFirstStageAndTheFieldToTheTop) {
  const glm::ivec2 phone{1080, 2340};
  const PngImage tall = Shoot(dir_, "tall", {"--seconds", "1.6"}, phone);
  // Rows through the lower halves of the balloons, under the pusher's bar.
  constexpr int kTop = 790, kBottom = 1000;
  const PixelRegion band{0, kTop, phone.x, kBottom};
  const PixelRegion leftEdge{0, kTop, 8, kBottom};
  const PixelRegion rightEdge{phone.x - 8, kTop, phone.x, kBottom};
  const glm::ivec3 field = tall.At(4, 1100);  // the empty playfield under the balloons
  EXPECT_LT(tall.ShareNear(band, field, 12), 0.6) << "the balloons are in the band";
  EXPECT_GT(tall.ShareNear(leftEdge, field, 12), 0.99) << "the left balloon ends inside the screen";
  EXPECT_GT(tall.ShareNear(rightEdge, field, 12), 0.99)
      << "the right balloon ends inside the screen";
  EXPECT_GT(tall.ShareNear({300, 0, 780, 24}, kStageColour, 40), 0.95) << "no sky above the field";
  EXPECT_GT(tall.ShareNear({70, 80, 270, 150}, kLobbyButton, 30), 0.5)
      << "the lobby's buttons, scaled";
}

}  // namespace
