// What the player must be able to read from the screen on every stage: no balloon under the
// interface's top band, no two generated balloons inside each other, and always a balloon to
// burst that no dark balloon stands in front of or behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
