// A basic balloon is painted with the stage's own colour, the colour of the playfield around it:
// only light tells the two apart. Drawn by the real renderer in the real scene, on a stage of
// every colour pair, each basic balloon's edge must stand out from the floor just beside it by
// a contrast of at least 1.5:1 (relative luminance, as for text on a page).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../engine/render/GlTestSupport.h"
#include "engine/core/Object.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameSettings.h"
#include "game/feedback/MainCam.h"
#include "game/hub/DataManager.h"
#include "game/hub/GameManager.h"
#include "game/stages/Stage.h"
#include "game/stages/StageManager.h"
#include "game/world/Layers.h"
#include "game/world/Target.h"
#include "support/AppFixture.h"

namespace {

// Relative luminance of an sRGB colour of 0..255 channels.
double Luminance(const engine::testing::Rgba& c) {
  auto linear = [](int channel) {
    const double v = channel / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double Contrast(double a, double b) {
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

float RadiusOf(const game::Target& target) {
  float radius = 0.5f;
  if (const auto* sphere = dynamic_cast<const engine::SphereCollider*>(target._collider.Get()))
    radius = sphere->GetRadius();
  const glm::vec3 scale = target.GetObject().GetWorldScale();
  return radius * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
}

class BalloonContrast : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = engine::testing::SharedTestWindow();
    ASSERT_TRUE(window_);
    app::GameAppConfig config = apptest::RealAssetsConfig(data_.Path());
    config.viewportSize = window_->DrawableSize();
    std::string renderError;
    config.prepareScene = [&](engine::Scene& scene) {
      engine::UiSystem::Of(scene).SetScreenSize(window_->DrawableSize());
      engine::RenderSettings settings;
      settings.assetDir = config.assetDir;
      settings.present = false;
      auto render = engine::RenderSystem::Create(*window_, settings, renderError);
      if (!render) return;
      render->KeepLastFrame(true);
      render_ = render.get();
      scene.AddSystem(std::move(render));
    };
    game_ = apptest::ComposeGame(config);
    ASSERT_TRUE(game_);
    ASSERT_EQ(renderError, "");
    for (int i = 0; i < 70; ++i) Frame();  // to the lobby
  }
  void TearDown() override { game_.reset(); }

  void Frame() { game_->GetScene().Frame(apptest::kFrame); }

  // The lobby with `stage` prepared and drawn.
  const game::Stage& Show(int stage) {
    game_->GetContainer().Resolve<game::DataManager>().CurrentStage(stage);
    game_->GetGameManager().gameStateSubject.Emit(game::GameStates::Lobby);
    for (int i = 0; i < 3; ++i) Frame();
    return *game_->GetGameManager().ActiveStage();
  }

  // Screen rectangles the interface draws over the world (a full-screen layer aside).
  std::vector<glm::vec4> Interface(glm::ivec2 screen) {
    std::vector<glm::vec4> out;
    for (const engine::UiElement& e : engine::UiSystem::Of(game_->GetScene()).Layout()) {
      const bool drawn = (e.image && e.image->color.a > 0.05f) ||
                         (e.text && !e.text->text.empty() && e.text->color.a > 0.05f);
      if (!drawn) continue;
      glm::vec4 box(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest());
      for (const glm::vec2& corner : e.ScreenCorners()) {
        box.x = std::min(box.x, corner.x), box.y = std::min(box.y, corner.y);
        box.z = std::max(box.z, corner.x), box.w = std::max(box.w, corner.y);
      }
      if (box.z - box.x > 0.9f * static_cast<float>(screen.x) &&
          box.w - box.y > 0.9f * static_cast<float>(screen.y))
        continue;
      out.push_back(box);
    }
    return out;
  }

  // Each basic balloon's contrast against the floor beside it: in each of 48 directions around
  // its outline, the luminance just inside the outline against that just outside where the floor
  // shows there (no other balloon, block or interface in the way); the balloon's figure is the
  // median over its directions.
  std::vector<double> Contrasts(const game::Stage& stage) {
    glm::ivec2 size;
    const std::vector<unsigned char>& pixels = render_->LastFrame(size);
    const engine::Camera& camera = *game_->GetContainer().Resolve<game::MainCam>().Camera();
    const glm::vec3 eye = camera.GetObject().GetWorldPosition();
    const std::vector<glm::vec4> ui = Interface(size);
    std::vector<const game::Target*> balloons;
    for (const game::Target* t : stage.Targets())
      if (!t->IsOnTrolly()) balloons.push_back(t);
    // How far along `dir` the ray enters the nearest balloon other than `except`.
    auto nearest = [&](const glm::vec3& dir, const game::Target* except) {
      float best = std::numeric_limits<float>::infinity();
      for (const game::Target* t : balloons) {
        if (t == except) continue;
        const glm::vec3 to = t->GetObject().GetWorldPosition() - eye;
        const float along = glm::dot(to, dir);
        const float r = RadiusOf(*t) * 1.04f;  // and its rim of blended pixels
        const float miss2 = glm::dot(to, to) - along * along;
        if (along > 0 && miss2 < r * r) best = std::min(best, along - std::sqrt(r * r - miss2));
      }
      return best;
    };
    engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(game_->GetScene());
    // The mean luminance over a few pixels along one ray of the outline's direction.
    auto sample = [&](const glm::vec3& axis, const glm::vec3& side, float spread, float from,
                      float to, bool floor, const game::Target* own, double& out) {
      double sum = 0;
      int count = 0;
      for (int k = 0; k < 3; ++k) {
        const float rho = from + (to - from) * static_cast<float>(k) / 2.0f;
        const glm::vec3 dir = glm::normalize(axis + side * spread * rho);
        const glm::vec3 far = eye + dir * 50.0f;
        const glm::vec3 at = camera.WorldToScreenPoint(far);
        if (at.x < 1 || at.y < 1 || at.x >= static_cast<float>(size.x) - 1 ||
            at.y >= static_cast<float>(size.y) - 1)
          return false;
        for (const glm::vec4& box : ui)
          if (at.x >= box.x - 2 && at.x <= box.z + 2 && at.y >= box.y - 2 && at.y <= box.w + 2)
            return false;
        if (floor) {
          if (std::isfinite(nearest(dir, nullptr))) return false;
          if (physics.Raycast(eye, dir, 40.0f, 1u << game::Layers::kObstacle)) return false;
        } else if (nearest(dir, own) < glm::distance(own->GetObject().GetWorldPosition(), eye)) {
          return false;  // a nearer balloon covers this part of the outline
        }
        sum += Luminance(engine::testing::PixelAt(pixels, size, glm::vec2(at)));
        ++count;
      }
      out = sum / count;
      return true;
    };
    std::vector<double> out;
    for (const game::Target* t : balloons) {
      if (t->Type() != game::BalloonTypes::Basic) continue;
      const glm::vec3 centre = t->GetObject().GetWorldPosition();
      const glm::vec3 axis = glm::normalize(centre - eye);
      const float distance = glm::distance(centre, eye);
      const float r = RadiusOf(*t);
      const float spread = r / std::sqrt(distance * distance - r * r);
      const glm::vec3 right = glm::normalize(glm::cross(axis, glm::vec3(0, 1, 0)));
      const glm::vec3 up = glm::cross(right, axis);
      std::vector<double> figures;
      for (int d = 0; d < 48; ++d) {
        const float angle = static_cast<float>(d) * 6.2831853f / 48.0f;
        const glm::vec3 side = right * std::cos(angle) + up * std::sin(angle);
        double edge = 0, floor = 0;
        if (!sample(axis, side, spread, 0.90f, 0.96f, false, t, edge)) continue;
        if (!sample(axis, side, spread, 1.08f, 1.16f, true, t, floor)) continue;
        figures.push_back(Contrast(edge, floor));
      }
      if (figures.size() < 6) continue;  // too little of its outline against the floor
      std::sort(figures.begin(), figures.end());
      out.push_back(figures[figures.size() / 2]);
    }
    return out;
  }

  testsupport::TempDir data_;
  engine::Window* window_ = nullptr;
  engine::RenderSystem* render_ = nullptr;
  std::unique_ptr<app::GameApp> game_;
};

TEST_F(BalloonContrast, EveryBasicBalloonsEdgeStandsOutFromTheFloorOnEveryColourPair) {
  const auto& pairs =
      game_->GetContainer().Resolve<const game::GameSettings::Settings>().colorPairs;
  ASSERT_FALSE(pairs.empty());
  // Stage numbers pick the pairs in turn; 4 on are generated stages with many balloons.
  for (int stage = 4; stage < 4 + static_cast<int>(pairs.size()); ++stage) {
    const std::string name = pairs[static_cast<size_t>(stage) % pairs.size()].mainMaterial
                                 ? pairs[static_cast<size_t>(stage) % pairs.size()].mainMaterial->id
                                 : "?";
    SCOPED_TRACE(name);
    const std::vector<double> figures = Contrasts(Show(stage));
    ASSERT_GE(figures.size(), 2u) << "basic balloons with the floor beside them";
    std::vector<double> sorted = figures;
    std::sort(sorted.begin(), sorted.end());
    std::cout << "[ contrast ] " << name << " (stage " << stage << "): " << sorted.size()
              << " balloons, min " << std::fixed << std::setprecision(2) << sorted.front()
              << ":1, median " << sorted[sorted.size() / 2] << ":1\n";
    for (double figure : figures) EXPECT_GE(figure, 1.5) << "a basic balloon's edge";
  }
}

}  // namespace
