// What the player must be able to read from the screen on every stage: no balloon under the
// interface's top band, no two generated balloons inside each other, and always a balloon to
// burst that no dark balloon stands in front of or behind, and every balloon seen whole enough
// from the camera that the player can tell it and aim at it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../support/GameFixture.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/feedback/MainCam.h"
#include "game/hub/DataManager.h"
#include "game/hub/GameManager.h"
#include "game/stages/Stage.h"
#include "game/stages/StageManager.h"
#include "game/world/Hierarchy.h"
#include "game/world/Layers.h"
#include "game/world/NonTarget.h"
#include "game/world/Target.h"
#include "game/world/Trolly.h"

namespace game::testing {
namespace {

using testsupport::TempDir;

// Stage numbers whose both sub-stages come from the catalogue; every other number is generated
// (stage 7's second sub-stage too).
bool Designed(int stage, int subStage) {
  return stage <= 3 || (stage == 7 && subStage == 0);
}

float RadiusOf(const Target& target) {
  float radius = 0.5f;
  if (const auto* sphere = dynamic_cast<const engine::SphereCollider*>(target._collider.Get()))
    radius = sphere->GetRadius();
  const glm::vec3 scale = target.GetObject().GetWorldScale();
  return radius * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
}

// The balloons a stage shows on its own (a carried balloon rides its carrier's route).
std::vector<const Target*> FreeBalloons(const Stage& stage) {
  std::vector<const Target*> out;
  for (const Target* t : stage.Targets())
    if (!t->IsOnTrolly()) out.push_back(t);
  return out;
}

class ComposedStages {
 public:
  explicit ComposedStages(glm::ivec2 size) {
    testsupport::GameConfig config = testsupport::RealAssetsConfig(dir_ / "data");
    config.viewportSize = size;
    engine::Random::Shared().Seed(20240611);
    game_ = testsupport::ComposeGame(config);
    if (game_) testsupport::RunSeconds(game_->GetScene(), 1.1f);  // to the lobby
  }
  bool Ready() const { return game_ && game_->GetGameManager().GameState() == GameStates::Lobby; }

  // The lobby with `stage` prepared at `subStage`.
  const Stage& Prepare(int stage, int subStage = 0) {
    GameManager& manager = game_->GetGameManager();
    game_->GetContainer().Resolve<DataManager>().CurrentStage(stage);
    manager.gameStateSubject.Emit(GameStates::Lobby);
    if (subStage > 0) {
      manager.SubStageIdx(subStage);
      game_->GetContainer().Resolve<StageManager>().PrepareStage(stage);
    }
    game_->GetScene().Frame(testsupport::kFrame);
    return *manager.ActiveStage();
  }

  // The lowest edge, in screen pixels, of what the interface shows along the top of the screen
  // in the lobby and in play: the progress bar and the corner buttons.
  float TopBandBottom() {
    const float height = static_cast<float>(Camera().ViewportSize().y);
    float bottom = 0;
    engine::UiSystem& ui = engine::UiSystem::Of(game_->GetScene());
    for (const engine::UiElement& e : ui.Layout()) {
      const bool drawn = (e.image && e.image->color.a > 0.05f) ||
                         (e.text && !e.text->text.empty() && e.text->color.a > 0.05f);
      if (!drawn) continue;
      float top = height, low = 0;
      for (const glm::vec2& corner : e.ScreenCorners()) {
        top = std::min(top, corner.y);
        low = std::max(low, corner.y);
      }
      // A full-screen layer or anything that starts below the upper quarter is not the band.
      if (top > 0.25f * height || low - top > 0.25f * height) continue;
      bottom = std::max(bottom, low);
    }
    return bottom;
  }

  engine::Scene& Scene() { return game_->GetScene(); }
  const engine::Camera& Camera() { return *game_->GetContainer().Resolve<MainCam>().Camera(); }
  // The camera's rest position, where a player's view of the stage is taken from.
  glm::vec3 Eye() { return game_->GetContainer().Resolve<MainCam>().OriginPos(); }
  float FloorHeight() { return game_->GetContainer().Resolve<StageManager>().AimSpawnpoint().y; }
  // How far in front of the camera a dart is held.
  float HeldDistance() {
    return glm::distance(game_->GetContainer().Resolve<StageManager>().DartSpawnpoint(), Eye());
  }

 private:
  TempDir dir_;
  std::unique_ptr<testsupport::TestGame> game_;
};

struct Size {
  const char* name;
  glm::ivec2 pixels;
};
const Size kPhones[] = {{"9:16", {540, 960}}, {"9:19.5", {1080, 2340}}};

// Every designed balloon shows wholly below the top band (its top on the screen under the
// progress bar's and the corner buttons' lowest edge), a generated one at least by more than
// half; on the widest and the narrowest phone screens.
TEST(StageReadability, NoBalloonIsUnderTheTopBandOnPhoneScreens) {
  for (const Size& phone : kPhones) {
    SCOPED_TRACE(phone.name);
    ComposedStages game(phone.pixels);
    ASSERT_TRUE(game.Ready());
    const float band = game.TopBandBottom();
    ASSERT_GT(band, 0) << "the progress bar is laid out along the top";
    const engine::Camera& camera = game.Camera();
    const glm::vec3 up = camera.GetObject().Up();
    // Every designed stage; generated ones from every size range and crowding, both sub-stages.
    std::vector<std::pair<int, int>> stages;
    for (int stage = 0; stage < 200; ++stage)
      for (int sub = 0; sub < 2; ++sub)
        if (Designed(stage, sub) || (stage % 7 == sub * 3 && stage >= 4))
          stages.push_back({stage, sub});
    for (const auto& [stage, sub] : stages) {
      const Stage& prepared = game.Prepare(stage, sub);
      for (const Target* t : FreeBalloons(prepared)) {
        const glm::vec3 centre = t->GetObject().GetWorldPosition();
        const float top = camera.WorldToScreenPoint(centre + up * RadiusOf(*t)).y;
        const float middle = camera.WorldToScreenPoint(centre).y;
        // A generated balloon may reach a little under the band when its cube is crowded; a
        // designed one never does. Either way more than half of it shows.
        const float allowed = Designed(stage, sub) ? 0.0f : 0.5f * (middle - top);
        EXPECT_GE(top + allowed, band)
            << "stage " << stage << "-" << sub << " " << t->GetObject().GetName() << " at "
            << centre.x << ", " << centre.y << ", " << centre.z;
      }
    }
  }
}

TEST(StageReadability, NoTwoGeneratedBalloonsOverlap) {
  ComposedStages game({540, 960});
  ASSERT_TRUE(game.Ready());
  for (int stage = 0; stage < 200; ++stage) {
    const int sub = Designed(stage, 0) ? 1 : 0;
    if (Designed(stage, sub)) continue;
    const std::vector<const Target*> balloons = FreeBalloons(game.Prepare(stage, sub));
    for (size_t i = 0; i < balloons.size(); ++i)
      for (size_t j = i + 1; j < balloons.size(); ++j) {
        const float apart = glm::distance(balloons[i]->GetObject().GetWorldPosition(),
                                          balloons[j]->GetObject().GetWorldPosition());
        EXPECT_GE(apart + 1e-4f, RadiusOf(*balloons[i]) + RadiusOf(*balloons[j]))
            << "stage " << stage << ": balloons " << i << " and " << j << " " << apart;
      }
  }
}

// A dart thrown straight at a balloon is let go level where the finger holds it, over the
// balloon, and flies on through it to the floor: a dark balloon on that flight is burst too and
// the stage fails. No dark balloon may stand on the flight to every balloon to burst, and on
// three stages in four on none at all (before the layout, 193 stages of 194 had one).
TEST(StageReadability, NoDarkBalloonShieldsEveryBasicOne) {
  ComposedStages game({540, 960});
  ASSERT_TRUE(game.Ready());
  const glm::vec3 eye = game.Eye();
  const float floor = game.FloorHeight();
  const float held = game.HeldDistance();
  constexpr float kDart = 0.12f;  // the dart's own radius
  auto onFlight = [&](const Target& dark, const Target& target) {
    const glm::vec3 at = target.GetObject().GetWorldPosition();
    const glm::vec3 start = eye + glm::normalize(at - eye) * held;
    const glm::vec2 across(at.x - start.x, at.z - start.z);
    const glm::vec3 p = dark.GetObject().GetWorldPosition();
    glm::vec3 from = start;
    for (int i = 1; i <= 64; ++i) {
      const float drop = (start.y - floor) * static_cast<float>(i) / 64.0f;
      const glm::vec2 flat =
          glm::vec2(start.x, start.z) + across * std::sqrt(drop / (start.y - at.y));
      const glm::vec3 to(flat.x, start.y - drop, flat.y);
      const glm::vec3 piece = to - from;
      const float f = std::clamp(glm::dot(p - from, piece) / glm::dot(piece, piece), 0.0f, 1.0f);
      if (glm::distance(p, from + piece * f) < RadiusOf(dark) + kDart) return true;
      from = to;
    }
    return false;
  };
  int stages = 0, shielded = 0;
  for (int stage = 0; stage < 200; ++stage) {
    const int sub = Designed(stage, 0) ? 1 : 0;
    if (Designed(stage, sub)) continue;
    std::vector<const Target*> darks, targets;
    for (const Target* t : FreeBalloons(game.Prepare(stage, sub)))
      (t->Type() == BalloonTypes::Dark ? darks : targets).push_back(t);
    if (darks.empty() || targets.empty()) continue;
    ++stages;
    int blocked = 0;
    for (const Target* target : targets)
      if (std::any_of(darks.begin(), darks.end(),
                      [&](const Target* dark) { return onFlight(*dark, *target); }))
        ++blocked;
    EXPECT_LT(blocked, static_cast<int>(targets.size()))
        << "stage " << stage << ": every balloon to burst has a dark one on its flight";
    shielded += blocked > 0 ? 1 : 0;
  }
  EXPECT_LT(shielded, stages / 4) << "of " << stages << " stages with dark balloons";
}

// How much of each balloon the player sees: rays from the camera's rest position through points
// spread evenly over the balloon's silhouette (the cone of sight that just touches its sphere),
// each counted when the first thing it meets is that balloon, it lands inside the screen and
// below the top band. Balloons are spheres of their collider's radius (the body drawn has the
// same size); blocks hide what stands behind them. A carried balloon rides its carrier's route
// and is left out.
class Sightlines {
 public:
  Sightlines(ComposedStages& game, float band) : game_(game), band_(band) {
    // A sunflower of points over the unit disc: even cover, no rows to line up with an edge.
    constexpr int kSamples = 256;
    for (int i = 0; i < kSamples; ++i) {
      const float radius = std::sqrt((static_cast<float>(i) + 0.5f) / kSamples);
      const float angle = static_cast<float>(i) * 2.3999632f;
      disc_.emplace_back(radius * std::cos(angle), radius * std::sin(angle));
    }
  }

  // The visible part, 0..1, of each of `balloons`, in their order.
  std::vector<float> Visible(const std::vector<const Target*>& balloons) {
    const engine::Camera& camera = game_.Camera();
    const glm::vec3 eye = camera.GetObject().GetWorldPosition();
    const glm::ivec2 screen = camera.ViewportSize();
    std::vector<glm::vec3> centres;
    std::vector<float> radii;
    for (const Target* t : balloons) {
      centres.push_back(t->GetObject().GetWorldPosition());
      radii.push_back(RadiusOf(*t));
    }
    // Distance along `dir` at which the ray enters sphere k (infinity when it misses).
    auto enters = [&](size_t k, const glm::vec3& dir) {
      const glm::vec3 to = centres[k] - eye;
      const float along = glm::dot(to, dir);
      const float miss2 = glm::dot(to, to) - along * along;
      const float r2 = radii[k] * radii[k];
      if (miss2 > r2) return std::numeric_limits<float>::infinity();
      const float t = along - std::sqrt(r2 - miss2);
      return t > 0 ? t : std::numeric_limits<float>::infinity();
    };
    engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(game_.Scene());
    std::vector<float> out;
    for (size_t i = 0; i < balloons.size(); ++i) {
      const glm::vec3 axis = glm::normalize(centres[i] - eye);
      const float distance = glm::distance(centres[i], eye);
      // Tangent of the cone's half-angle: the silhouette's radius at a unit's distance.
      const float spread =
          radii[i] / std::sqrt(std::max(distance * distance - radii[i] * radii[i], 1e-6f));
      const glm::vec3 side = glm::normalize(glm::cross(axis, glm::vec3(0, 1, 0)));
      const glm::vec3 lift = glm::cross(side, axis);
      int seen = 0;
      for (const glm::vec2& d : disc_) {
        // Just inside the rim, so that the ray meets the sphere for sure.
        const glm::vec3 dir = glm::normalize(axis + (side * d.x + lift * d.y) * spread * 0.999f);
        const float own = enters(i, dir);
        if (!std::isfinite(own)) continue;
        const glm::vec3 onScreen = camera.WorldToScreenPoint(eye + dir * own);
        if (onScreen.x < 0 || onScreen.x > static_cast<float>(screen.x) || onScreen.y < band_ ||
            onScreen.y > static_cast<float>(screen.y))
          continue;
        bool hidden = false;
        for (size_t k = 0; k < balloons.size() && !hidden; ++k)
          hidden = k != i && enters(k, dir) < own;
        if (!hidden) {
          const auto hit = physics.Raycast(eye, dir, own, 1u << Layers::kObstacle);
          hidden = hit && hit->object && !FindInAncestors<Trolly>(*hit->object, true);
        }
        seen += hidden ? 0 : 1;
      }
      out.push_back(static_cast<float>(seen) / static_cast<float>(disc_.size()));
    }
    return out;
  }

 private:
  ComposedStages& game_;
  float band_;
  std::vector<glm::vec2> disc_;
};

const char* KindName(BalloonTypes type) {
  switch (type) {
    case BalloonTypes::Bomb:
      return "bomb";
    case BalloonTypes::Dark:
      return "dark";
    default:
      return "basic";
  }
}

// Balloons that hide each other read as a heap: the player cannot count them, nor see that a
// half-hidden one is a bomb or a dark balloon. On every generated stage up to 99, on the widest
// and the narrowest phone screens, every bomb and dark balloon shows at least 70 %, the median
// basic balloon at least 80 % and none less than 30 %.
TEST(StageReadability, EveryGeneratedBalloonShowsOnPhoneScreens) {
  for (const Size& phone : kPhones) {
    SCOPED_TRACE(phone.name);
    ComposedStages game(phone.pixels);
    ASSERT_TRUE(game.Ready());
    Sightlines sight(game, game.TopBandBottom());
    std::map<std::string, std::vector<float>> byKind;
    for (int stage = 0; stage < 100; ++stage) {
      const int sub = Designed(stage, 0) ? 1 : 0;
      if (Designed(stage, sub)) continue;
      const std::vector<const Target*> balloons = FreeBalloons(game.Prepare(stage, sub));
      const std::vector<float> visible = sight.Visible(balloons);
      for (size_t i = 0; i < balloons.size(); ++i) {
        const BalloonTypes type = balloons[i]->Type();
        byKind[KindName(type)].push_back(visible[i]);
        const glm::vec3 at = balloons[i]->GetObject().GetWorldPosition();
        const float least = type == BalloonTypes::Basic ? 0.3f : 0.7f;
        EXPECT_GE(visible[i], least) << "stage " << stage << "-" << sub << " " << KindName(type)
                                     << " balloon at " << at.x << ", " << at.y << ", " << at.z;
      }
    }
    for (auto& [kind, shares] : byKind) {
      std::sort(shares.begin(), shares.end());
      const float median = shares[shares.size() / 2];
      std::cout << "[ visible  ] " << phone.name << " " << kind << ": " << shares.size()
                << " balloons, min " << std::fixed << std::setprecision(2) << shares.front()
                << ", median " << median << "\n";
      if (kind == "basic") {
        EXPECT_GE(median, 0.8f) << "the median basic balloon";
      }
    }
  }
}

// A block that stands between the camera and a balloon hides it and stops every dart thrown at
// it: the stage cannot be cleared. (Carriers move on and are left out.)
TEST(StageReadability, NoBlockHidesAGeneratedBalloonFromTheCamera) {
  ComposedStages game({540, 960});
  ASSERT_TRUE(game.Ready());
  const glm::vec3 eye = game.Eye();
  int blocks = 0;
  for (int stage = 0; stage < 200; ++stage) {
    const int sub = Designed(stage, 0) ? 1 : 0;
    if (Designed(stage, sub)) continue;
    const Stage& prepared = game.Prepare(stage, sub);
    for (const NonTarget* n : prepared.NonTargets())
      blocks += n->GetObject().GetComponent<Trolly>() ? 0 : 1;
    for (const Target* t : FreeBalloons(prepared)) {
      const glm::vec3 through = t->GetObject().GetWorldPosition() - eye;
      const auto hit =
          engine::PhysicsWorld::Of(game.Scene())
              .Raycast(eye, glm::normalize(through), glm::length(through), 1u << Layers::kObstacle);
      const bool hidden = hit && hit->object && !FindInAncestors<Trolly>(*hit->object, true);
      EXPECT_FALSE(hidden) << "stage " << stage << ": a balloon behind "
                           << (hit && hit->object ? hit->object->GetName() : "");
    }
  }
  EXPECT_GT(blocks, 40) << "blocks come with many of the stages";
}

}  // namespace
}  // namespace game::testing
