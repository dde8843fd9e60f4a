#include "game/feedback/MainCam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../support/GameFixture.h"
#include "engine/core/Scene.h"
#include "engine/di/Container.h"
#include "engine/render/Camera.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/UiSystem.h"
#include "game/hub/GameManager.h"
#include "game/stages/Stage.h"
#include "game/world/Target.h"

namespace game {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

float Distance(const glm::vec3& a, const glm::vec3& b) {
  return glm::length(a - b);
}

// A camera object with MainCam on a plain scene; the game manager is never driven into states
// that need the rest of the game.
class MainCamTest : public ::testing::Test {
 protected:
  MainCamTest() {
    container.BindInstance(settings);
    container.BindInstance(gameManager);
    scene.SetInjector(container.MakeInjector());
    engine::TweenSystem::Of(scene);
  }

  MainCam& Make(const glm::vec3& position, float fieldOfView, glm::ivec2 viewport) {
    engine::Object& object = scene.CreateDormantObject("Main Camera");
    object.SetWorldPosition(position);
    if (glm::length(position) > 0) object.LookAt({0, 0, 0});
    auto& camera = object.AddComponent<engine::Camera>();
    camera.fieldOfView = fieldOfView;
    camera.SetViewportSize(viewport);
    auto& mainCam = object.AddComponent<MainCam>();
    scene.BringToLife(object);
    return mainCam;
  }

  // Positions after each of the next frames, up to `seconds`.
  std::vector<glm::vec3> Run(const engine::Object& object, float seconds) {
    std::vector<glm::vec3> path;
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kFrame)); ++i) {
      scene.Frame(kFrame);
      path.push_back(object.GetWorldPosition());
    }
    return path;
  }

  MainCam::Settings settings{0.25f, 0.2f};
  GameManager gameManager;
  engine::Container container;
  engine::Scene scene;
};

// Width and height seen at `distance` through a vertical angle of `fieldOfView` degrees.
glm::vec2 SeenAt(float distance, float fieldOfView, float aspect) {
  const float height = 2 * distance * std::tan(glm::radians(fieldOfView) * 0.5f);
  return {height * aspect, height};
}

TEST_F(MainCamTest, FitsTheFieldOfViewToTheDesignedViewAtNineBySixteenAndContainsItElsewhere) {
  // Distance at which a 60° camera on a 9:16 screen sees exactly 5.95 units across.
  const float exactFit = 5.95f / (2 * std::tan(glm::radians(30.0f)) * 0.5625f);
  struct Case {
    const char* what;
    glm::vec3 position;
    glm::ivec2 viewport;
    float expected;
  } cases[] = {
      // The designed view: the gap in width added to the angle.
      {"9:16 at distance 10", {0, 8, -6}, {540, 960}, 59.4548f},
      {"exactly 5.95 seen", {0, 0, -exactFit}, {540, 960}, 60.0f},
      {"at the origin", {0, 0, 0}, {540, 960}, 65.95f},
      {"9:16 at twice the pixels", {0, 8, -6}, {1080, 1920}, 59.4548f},
      // A tall phone keeps the designed width (and sees more depth).
      {"9:19.5 at distance 10", {0, 8, -6}, {1080, 2340}, 69.6709f},
      {"9:19.5 at the origin", {0, 0, 0}, {1080, 2340}, 76.6675f},
      // A wide screen keeps the designed height (and sees more beside the field).
      {"16:9 at distance 10", {6, 8, 0}, {1920, 1080}, 59.4548f},
  };
  for (const Case& c : cases) {
    MainCam& mainCam = Make(c.position, 60.0f, c.viewport);
    ASSERT_NE(mainCam.Camera(), nullptr) << c.what;
    EXPECT_NEAR(mainCam.Camera()->fieldOfView, c.expected, 1e-3f) << c.what;
    // No later frame or state fits it again while the screen keeps its shape.
    scene.Frame(kFrame);
    gameManager.gameStateSubject.Emit(GameStates::Result);
    EXPECT_NEAR(mainCam.Camera()->fieldOfView, c.expected, 1e-3f) << c.what;
  }
}

TEST_F(MainCamTest, EveryScreenShapeSeesAtLeastTheDesignedWidthAndHeight) {
  const float distance = 13.4f;  // the scene camera's
  const float designedAngle = MainCam::FittedFieldOfView(distance, 60.0f, 9.0f / 16.0f);
  const glm::vec2 designed = SeenAt(distance, designedAngle, 9.0f / 16.0f);
  for (const glm::ivec2 screen :
       {glm::ivec2{720, 1600}, glm::ivec2{1080, 2400}, glm::ivec2{1170, 2532}, glm::ivec2{600, 800},
        glm::ivec2{960, 960}, glm::ivec2{2340, 1080}}) {
    const float aspect = static_cast<float>(screen.x) / static_cast<float>(screen.y);
    const glm::vec2 seen =
        SeenAt(distance, MainCam::FittedFieldOfView(distance, 60.0f, aspect), aspect);
    SCOPED_TRACE(testing::Message() << screen.x << "x" << screen.y);
    EXPECT_GE(seen.x, designed.x - 1e-3f);
    EXPECT_GE(seen.y, designed.y - 1e-3f);
    // Nothing wider than needed: one of the two stays as designed.
    EXPECT_NEAR(std::min(seen.x - designed.x, seen.y - designed.y), 0.0f, 1e-3f);
  }
}

TEST_F(MainCamTest, AResizedScreenIsFittedAgainFromTheRestPositionBeforeItIsDrawn) {
  MainCam& mainCam = Make({0, 8, -6}, 60.0f, {540, 960});
  engine::Camera& camera = *mainCam.Camera();
  ASSERT_NEAR(camera.fieldOfView, 59.4548f, 1e-3f);
  mainCam.ShakeCamera();  // the camera is away from rest while the screen changes
  scene.Frame(kFrame);
  camera.SetViewportSize({1080, 2340});
  scene.Frame(kFrame);
  EXPECT_NEAR(camera.fieldOfView, 69.6709f, 1e-3f);
  camera.SetViewportSize({1080, 1920});
  scene.Frame(kFrame);
  EXPECT_NEAR(camera.fieldOfView, 59.4548f, 1e-3f) << "back to the designed view";
}

TEST_F(MainCamTest, TheCameraFieldNamesTheCameraToFit) {
  engine::Object& lens = scene.CreateObject("Lens");
  auto& other = lens.AddComponent<engine::Camera>();
  engine::Object& object = scene.CreateDormantObject("Rig");
  object.SetWorldPosition({0, 8, -6});
  auto& mainCam = object.AddComponent<MainCam>();
  mainCam._camera = &other;
  scene.BringToLife(object);
  EXPECT_EQ(mainCam.Camera(), &other);
  EXPECT_NEAR(other.fieldOfView, 59.4548f, 1e-3f);

  // Without any camera there is nothing to fit, and the shake still works.
  engine::Object& bare = scene.CreateObject("Bare");
  bare.SetWorldPosition({0, 1, 0});
  auto& lonely = bare.AddComponent<MainCam>();
  EXPECT_EQ(lonely.Camera(), nullptr);
  lonely.ShakeCamera();
  Run(bare, 1.0f);
  EXPECT_LT(Distance(bare.GetWorldPosition(), {0, 1, 0}), 1e-5f);
}

TEST_F(MainCamTest, ShakePunchesAlongForwardAndComesBackToRest) {
  MainCam& mainCam = Make({0, 12, -6}, 60.0f, {540, 960});
  engine::Object& object = mainCam.GetObject();
  const glm::vec3 rest = mainCam.OriginPos();
  const glm::vec3 forward = object.Forward();
  mainCam.ShakeCamera();
  const std::vector<glm::vec3> path = Run(object, settings.shakeDuration + 0.6f);
  float furthest = 0, furthestBack = 0, sideways = 0;
  for (const glm::vec3& p : path) {
    const float along = glm::dot(p - rest, forward);
    furthest = std::max(furthest, along);
    furthestBack = std::min(furthestBack, along);
    sideways = std::max(sideways, Distance(p, rest + forward * along));
  }
  EXPECT_NEAR(furthest, settings.shakeForce, 1e-3f);
  EXPECT_LT(furthestBack, -0.2f * settings.shakeForce) << "elastic: it swings back past rest";
  EXPECT_LT(sideways, 1e-5f);
  EXPECT_LT(Distance(path.back(), rest), 1e-5f);
}

TEST_F(MainCamTest, ANewShakeStopsThePreviousWhereItStandsAndPunchesFromThere) {
  MainCam& mainCam = Make({0, 12, -6}, 60.0f, {540, 960});
  engine::Object& object = mainCam.GetObject();
  const glm::vec3 rest = mainCam.OriginPos();
  const glm::vec3 forward = object.Forward();
  mainCam.ShakeCamera();
  Run(object, 2 * kFrame);
  const glm::vec3 interrupted = object.GetWorldPosition();
  ASSERT_GT(Distance(interrupted, rest), 0.1f);

  mainCam.ShakeCamera();
  EXPECT_EQ(object.GetWorldPosition(), interrupted) << "no jump to the end of the first shake";
  const std::vector<glm::vec3> punch = Run(object, settings.shakeDuration);
  float furthest = 0;
  for (const glm::vec3& p : punch)
    furthest = std::max(furthest, glm::dot(p - interrupted, forward));
  EXPECT_NEAR(furthest, settings.shakeForce, 1e-3f) << "the new punch swings around where it began";
  EXPECT_LT(Distance(punch.back(), interrupted), 0.02f) << "and ends there, before the way back";

  Run(object, 0.4f);  // 0.6 s after the last call: on the way back
  EXPECT_GT(Distance(object.GetWorldPosition(), rest), 1e-4f);
  EXPECT_LT(Distance(object.GetWorldPosition(), rest), Distance(interrupted, rest));
  Run(object, 0.1f + kFrame);  // shakeDuration + 0.5 s after the last call
  EXPECT_LT(Distance(object.GetWorldPosition(), rest), 1e-5f);
}

TEST_F(MainCamTest, OnlyPlayStartingMovesTheCameraBack) {
  MainCam& mainCam = Make({0, 12, -6}, 60.0f, {540, 960});
  engine::Object& object = mainCam.GetObject();
  object.SetWorldPosition({1, 2, 3});
  gameManager.gameStateSubject.Emit(GameStates::Result);
  gameManager.gameStateSubject.Emit(GameStates::GameLoading);
  EXPECT_EQ(object.GetWorldPosition(), glm::vec3(1, 2, 3));
}

// On the composed game: entering play (the lobby's first touch) snaps the camera to rest, and a
// shake that is running goes on and still ends at rest.
TEST(MainCamInGameTest, EnteringPlaySnapsToRestAndLetsARunningShakeFinish) {
  testsupport::TempDir data;
  auto game = testsupport::ComposeGame(testsupport::RealAssetsConfig(data.Path()));
  ASSERT_TRUE(game);
  engine::Scene& scene = game->GetScene();
  MainCam* mainCam = nullptr;
  for (engine::Object* root : scene.GetRoots())
    if (!mainCam) mainCam = root->GetComponentInChildren<MainCam>();
  ASSERT_NE(mainCam, nullptr);
  engine::Object& object = mainCam->GetObject();
  const glm::vec3 rest = mainCam->OriginPos();
  testsupport::RunSeconds(scene, 1.5f);
  ASSERT_EQ(game->GetGameManager().GameState(), GameStates::Lobby);

  object.SetWorldPosition(rest + glm::vec3(1, 2, 3));
  game->GetGameManager().gameStateSubject.Emit(GameStates::InGame);
  EXPECT_EQ(object.GetWorldPosition(), rest);

  mainCam->ShakeCamera();
  testsupport::RunSeconds(scene, 2 * testsupport::kFrame);
  game->GetGameManager().gameStateSubject.Emit(GameStates::InGame);
  EXPECT_EQ(object.GetWorldPosition(), rest);
  scene.Frame(testsupport::kFrame);
  EXPECT_GT(Distance(object.GetWorldPosition(), rest), 0.01f) << "the shake goes on";
  testsupport::RunSeconds(scene, 0.7f);
  EXPECT_LT(Distance(object.GetWorldPosition(), rest), 1e-5f);
}

// On the composed game: the first stage's balloons, whole, inside the screen of every phone
// shape, from the designed 9:16 to the tallest; the interface is laid out for the same screen.
TEST(MainCamInGameTest, EveryBalloonOfTheFirstStageIsWhollyOnScreenOnEveryPhoneShape) {
  for (const glm::ivec2 screen :
       {glm::ivec2{540, 960}, glm::ivec2{1080, 2340}, glm::ivec2{720, 1600}, glm::ivec2{1170, 2532},
        glm::ivec2{1440, 3200}, glm::ivec2{1200, 1600}}) {
    SCOPED_TRACE(testing::Message() << screen.x << "x" << screen.y);
    testsupport::TempDir data;
    testsupport::GameConfig config = testsupport::RealAssetsConfig(data.Path());
    config.viewportSize = screen;
    auto game = testsupport::ComposeGame(config);
    ASSERT_TRUE(game);
    engine::Scene& scene = game->GetScene();
    testsupport::RunSeconds(scene, 1.5f);
    ASSERT_EQ(game->GetGameManager().GameState(), GameStates::Lobby);
    EXPECT_EQ(engine::UiSystem::Of(scene).ScreenSize(), screen);
    const Stage* stage = game->GetGameManager().ActiveStage();
    ASSERT_NE(stage, nullptr);
    MainCam* mainCam = nullptr;
    for (engine::Object* root : scene.GetRoots())
      if (!mainCam) mainCam = root->GetComponentInChildren<MainCam>();
    ASSERT_TRUE(mainCam && mainCam->Camera());
    const engine::Camera& camera = *mainCam->Camera();
    const engine::Object& eye = camera.GetObject();
    ASSERT_EQ(stage->Targets().size(), 3u);
    for (const Target* target : stage->Targets()) {
      const engine::Object& balloon = target->GetObject();
      const float radius = 0.5f * balloon.GetWorldScale().x;
      // The outline's outermost points across and up the screen.
      for (const glm::vec3 side : {eye.Right(), -eye.Right(), eye.Up(), -eye.Up()}) {
        const glm::vec3 p = camera.WorldToScreenPoint(balloon.GetWorldPosition() + side * radius);
        EXPECT_GT(p.z, 0.0f) << balloon.GetName();
        EXPECT_TRUE(p.x >= 0 && p.x <= screen.x && p.y >= 0 && p.y <= screen.y)
            << balloon.GetName() << " reaches (" << p.x << ", " << p.y << ")";
      }
    }
  }
}

}  // namespace
}  // namespace game
