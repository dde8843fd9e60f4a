#include "game/darts/LineThrowGauge.h"

#include <gtest/gtest.h>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/render/TrailRenderer.h"

namespace game {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A gauge on a trail that keeps a quarter of a second of the stroke.
class LineThrowGaugeTest : public ::testing::Test {
 protected:
  LineThrowGaugeTest() {
    engine::Object& object = scene_.CreateObject("Gauge");
    trail_ = &object.AddComponent<engine::TrailRenderer>();
    trail_->time = 0.25f;
    trail_->minVertexDistance = 0.01f;
    gauge_ = &object.AddComponent<LineThrowGauge>();
    gauge_->_trailRenderer = trail_;
  }
  // Moves the gauge to `at` for one frame, as the held finger does.
  void Hold(const glm::vec3& at) {
    gauge_->SetPosition(at);
    scene_.Frame(kFrame);
  }

  engine::Scene scene_;
  engine::TrailRenderer* trail_ = nullptr;
  LineThrowGauge* gauge_ = nullptr;
};

TEST_F(LineThrowGaugeTest, StrokeRunsFromTheOldestPointFlattened) {
  gauge_->OnStartDrag({1, 9, -4});
  scene_.Frame(kFrame);
  for (int i = 1; i <= 6; ++i) Hold({1 + 0.1f * i, 9 + 0.05f * i, -4 + 0.2f * i});
  const glm::vec3 stroke = gauge_->GetLineDistance();
  EXPECT_NEAR(stroke.x, 0.6f, 1e-5f);
  EXPECT_FLOAT_EQ(stroke.y, 0.0f) << "the height of the stroke does not count";
  EXPECT_NEAR(stroke.z, 1.2f, 1e-5f);
}

TEST_F(LineThrowGaugeTest, AStillFingerGivesNoStroke) {
  gauge_->OnStartDrag({2, 9, 3});
  for (int i = 0; i < 40; ++i) Hold({2, 9, 3});  // longer than the trail keeps a point
  EXPECT_EQ(gauge_->GetLineDistance(), glm::vec3(0));
}

TEST_F(LineThrowGaugeTest, OnlyTheStrokeStillInTheTrailCounts) {
  gauge_->OnStartDrag({0, 9, 0});
  scene_.Frame(kFrame);
  // A slow drag of one unit per second along z for a second: the trail holds its last 0.25 s.
  for (int i = 1; i <= 60; ++i) Hold({0, 9, i / 60.0f});
  const glm::vec3 stroke = gauge_->GetLineDistance();
  EXPECT_NEAR(stroke.z, 0.25f, 1.5f / 60.0f);
  EXPECT_LT(stroke.z, 0.5f) << "not the whole drag";
}

TEST_F(LineThrowGaugeTest, StartingADragForgetsTheLastStroke) {
  gauge_->OnStartDrag({0, 9, 0});
  for (int i = 1; i <= 5; ++i) Hold({0, 9, 0.3f * i});
  gauge_->OnStartDrag({4, 9, 4});
  EXPECT_TRUE(trail_->Points().empty());
  scene_.Frame(kFrame);
  Hold({4.5f, 9, 4});
  EXPECT_NEAR(gauge_->GetLineDistance().x, 0.5f, 1e-5f);
  EXPECT_NEAR(gauge_->GetLineDistance().z, 0.0f, 1e-5f);
}

TEST_F(LineThrowGaugeTest, AnEmptyTrailIsNoStroke) {
  gauge_->OnStartDrag({3, 9, -2});  // down and up in one frame: the trail laid nothing yet
  EXPECT_EQ(gauge_->GetLineDistance(), glm::vec3(0));
  gauge_->SetPosition({4, 9, -1});  // moved again before any frame: still nothing laid
  EXPECT_EQ(gauge_->GetLineDistance(), glm::vec3(0));
  gauge_->_trailRenderer = nullptr;
  EXPECT_EQ(gauge_->GetLineDistance(), glm::vec3(0)) << "a gauge without a trail measures nothing";
}

}  // namespace
}  // namespace game
