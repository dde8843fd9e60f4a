/*
 * Builds a small switch in a bare scene, asks it to draw itself on or off, and steps the scene
 * frame by frame to see where the ball and its colour end up. The fixture wires the two marks and
 * the ball into the component by hand, since no template supplies them here. Tests compare world
 * positions, because the marks and the ball have different parents. Draw only starts the movement,
 * so a result can be read only after Run has stepped enough frames.
 */
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Image.h"
#include "game/ui/ToggleButtonUI.h"

namespace game {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A switch whose marks hang under their own parent, off from the ball's, so that only world
// positions bring the ball onto them.
class ToggleButtonUITest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::TweenSystem::Of(scene_);
    engine::Object& root = scene_.CreateObject("Switch");
    root.SetLocalPosition({200, 300, 0});
    toggle_ = &root.AddComponent<ToggleButtonUI>();
    engine::Object& marks = scene_.CreateObject("Marks", &root);
    // With this offset the on mark stands at (230, 310) in the world and the off mark at (130,
    // 310). A ball given the mark's local (50, 0) would stop at (250, 300) instead, so a mix-up of
    // spaces fails the tests.
    marks.SetLocalPosition({-20, 10, 0});
    onMark_ = &scene_.CreateObject("On Mark", &marks);
    onMark_->SetLocalPosition({50, 0, 0});
    offMark_ = &scene_.CreateObject("Off Mark", &marks);
    offMark_->SetLocalPosition({-50, 0, 0});
    ball_ = &scene_.CreateObject("Ball", &root);
    image_ = &ball_->AddComponent<engine::Image>();
    image_->color = glm::vec4(1, 0, 0, 1);
    toggle_->_activeBallPos = engine::Ref<engine::Object>(onMark_);
    toggle_->_inActiveBallPos = engine::Ref<engine::Object>(offMark_);
    toggle_->_ball = engine::Ref<engine::Object>(ball_);
  }

  void Run(float seconds) {
    // The added half rounds to the nearest whole frame: 0.15 s gives 9 frames and 0.3 s gives 18,
    // even if the float division falls slightly short.
    for (int i = 0, n = static_cast<int>(seconds / kFrame + 0.5f); i < n; ++i) scene_.Frame(kFrame);
  }
  static void ExpectNear(const glm::vec4& got, const glm::vec4& want) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << "component " << i;
  }
  static void ExpectNear(const glm::vec3& got, const glm::vec3& want) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-3f) << "component " << i;
  }

  engine::Scene scene_;
  ToggleButtonUI* toggle_ = nullptr;
  engine::Object *onMark_ = nullptr, *offMark_ = nullptr, *ball_ = nullptr;
  engine::Image* image_ = nullptr;
};

TEST_F(ToggleButtonUITest, TheColoursAreTheSwitchGreenAndGrey) {
  ExpectNear(toggle_->ActiveColor(), glm::vec4(123, 172, 21, 255) / 255.0f);
  ExpectNear(toggle_->InActiveColor(), glm::vec4(143, 145, 149, 255) / 255.0f);
}

TEST_F(ToggleButtonUITest, DrawSlidesAndTintsTheBallOverThreeTenths) {
  struct Case {
    bool isActive;
  };
  // The third case repeats the first from another start: the ball now leaves the off mark, not its
  // initial place between the marks.
  for (const Case& c : {Case{true}, Case{false}, Case{true}}) {
    SCOPED_TRACE(c.isActive ? "on" : "off");
    const glm::vec3 from = ball_->GetWorldPosition();
    const glm::vec4 fromColor = image_->color;
    const glm::vec3 to = (c.isActive ? onMark_ : offMark_)->GetWorldPosition();
    const glm::vec4 toColor = c.isActive ? toggle_->ActiveColor() : toggle_->InActiveColor();
    toggle_->Draw(c.isActive);
    ExpectNear(ball_->GetWorldPosition(), from);  // nothing moves before the next frame
    Run(0.15f);
    const glm::vec3 mid = ball_->GetWorldPosition();
    EXPECT_GT(glm::length(mid - from), 1.0f);
    EXPECT_GT(glm::length(to - mid), 1.0f);
    EXPECT_NE(image_->color, fromColor);
    EXPECT_NE(image_->color, toColor);
    Run(0.15f);
    ExpectNear(ball_->GetWorldPosition(), to);
    ExpectNear(image_->color, toColor);
    Run(0.5f);
    ExpectNear(ball_->GetWorldPosition(), to);
  }
}

TEST_F(ToggleButtonUITest, TheMarkIsTakenWhereItStandsAtTheCall) {
  const glm::vec3 to = onMark_->GetWorldPosition();
  toggle_->Draw(true);
  // This moves the mark to (680, 810) in the world. A slide that looked the mark up each frame
  // would end there and not at (230, 310).
  onMark_->SetLocalPosition({500, 500, 0});
  Run(0.3f);
  ExpectNear(ball_->GetWorldPosition(), to);
}

TEST_F(ToggleButtonUITest, AQuickSecondDrawLeavesTheFirstRunningAndEndsOnItsOwnMark) {
  toggle_->Draw(true);
  Run(0.1f);
  toggle_->Draw(false);
  // Each Draw starts two tweens, one for the slide and one for the tint. At 0.1 s the first pair
  // still has 0.2 s to go, so it ends before the second pair, whose last values therefore stand.
  EXPECT_EQ(engine::TweenSystem::Of(scene_).ActiveCount(), 4u) << "earlier tweens are not stopped";
  Run(0.3f);
  ExpectNear(ball_->GetWorldPosition(), offMark_->GetWorldPosition());
  ExpectNear(image_->color, toggle_->InActiveColor());
}

TEST_F(ToggleButtonUITest, MissingPiecesDrawWhatIsThere) {
  // A ball without a picture still slides.
  engine::Object& bare = scene_.CreateObject("Bare Ball", &toggle_->GetObject());
  toggle_->_ball = engine::Ref<engine::Object>(&bare);
  toggle_->Draw(true);
  Run(0.3f);
  ExpectNear(bare.GetWorldPosition(), onMark_->GetWorldPosition());
  // Without the mark asked for, nothing moves.
  toggle_->_inActiveBallPos = nullptr;
  // The ball rests on the on mark from the step before, so staying there shows that a null mark
  // starts no slide.
  toggle_->Draw(false);
  Run(0.3f);
  ExpectNear(bare.GetWorldPosition(), onMark_->GetWorldPosition());
}

}  // namespace
}  // namespace game
