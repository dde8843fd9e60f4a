#include "engine/render/Camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/EngineComponents.h"
#include "engine/assets/AssetLibrary.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneFile.h"
#include "engine/core/Json.h"
#include "engine/core/Scene.h"

namespace engine {
namespace {

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class CameraTest : public ::testing::Test {
 protected:
  CameraTest() : object(scene.CreateObject("Camera")), camera(object.AddComponent<Camera>()) {}
  // Looking down at the origin from above and behind, as the game's camera does.
  void PlaceLikeTheGame() {
    object.SetWorldPosition({0, 12, -6});
    object.SetWorldRotation(glm::quat(glm::vec3(std::atan2(12.0f, 6.0f), 0, 0)));
  }
  Scene scene;
  Object& object;
  Camera& camera;
};

TEST_F(CameraTest, DefaultsToThePortraitWindowAndClampsEmptyViewports) {
  EXPECT_EQ(camera.ViewportSize(), glm::ivec2(540, 960));
  EXPECT_FLOAT_EQ(camera.Aspect(), 0.5625f);
  camera.SetViewportSize({1080, 2340});
  EXPECT_NEAR(camera.Aspect(), 0.4615f, 1e-4f);
  camera.SetViewportSize({0, -3});
  EXPECT_EQ(camera.ViewportSize(), glm::ivec2(1, 1));
  EXPECT_FLOAT_EQ(camera.Aspect(), 1.0f);
}

// An unrotated camera at the origin sees +x to the right and +y at the top, in front along +z:
// the screen's top-left pixel is the origin and y grows downwards.
TEST_F(CameraTest, ScreenPointsMapToTheViewFrustumWithTheOriginTopLeft) {
  const float halfHeight = std::tan(glm::radians(30.0f));  // 60° vertical field of view
  const float halfWidth = halfHeight * 0.5625f;
  struct Case {
    glm::vec2 screen;
    glm::vec3 world;  // at depth 1
  } cases[] = {
      {{270, 480}, {0, 0, 1}},           {{540, 480}, {halfWidth, 0, 1}},
      {{0, 480}, {-halfWidth, 0, 1}},    {{270, 0}, {0, halfHeight, 1}},
      {{270, 960}, {0, -halfHeight, 1}}, {{0, 0}, {-halfWidth, halfHeight, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.screen.x << ", " << c.screen.y);
    ExpectNear(camera.ScreenToWorldPoint(c.screen, 1.0f), c.world);
    ExpectNear(camera.ScreenToWorldPoint(c.screen, 3.0f), c.world * 3.0f);
  }
}

TEST_F(CameraTest, WorldToScreenUndoesScreenToWorldOnATurnedCamera) {
  PlaceLikeTheGame();
  camera.fieldOfView = 59.45f;
  for (glm::vec2 screen : {glm::vec2(270, 480), glm::vec2(10, 20), glm::vec2(530, 900)}) {
    for (float depth : {0.5f, 3.0f, 12.0f}) {
      const glm::vec3 world = camera.ScreenToWorldPoint(screen, depth);
      ExpectNear(camera.WorldToScreenPoint(world), glm::vec3(screen, depth), 2e-3f);
    }
  }
  // The screen's centre lies on the forward axis, at the asked depth along it.
  ExpectNear(camera.ScreenToWorldPoint({270, 480}, std::sqrt(180.0f)), {0, 0, 0}, 1e-4f);
  // Behind the camera the depth is negative.
  EXPECT_LT(camera.WorldToScreenPoint(object.GetWorldPosition() - object.Forward()).z, 0);
}

TEST_F(CameraTest, MatricesAgreeWithTheConversions) {
  PlaceLikeTheGame();
  camera.nearClip = 0.5f;
  camera.farClip = 50.0f;
  const glm::mat4 viewProjection = camera.ViewProjectionMatrix();
  for (glm::vec3 world : {glm::vec3(0, 0, 0), glm::vec3(1.5f, 0.2f, 2), glm::vec3(-2, 1, -1)}) {
    const glm::vec4 clip = viewProjection * glm::vec4(world, 1);
    ASSERT_GT(clip.w, 0);
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    const glm::vec3 screen = camera.WorldToScreenPoint(world);
    EXPECT_NEAR((ndc.x + 1) * 0.5f * 540, screen.x, 1e-2f);
    EXPECT_NEAR((1 - ndc.y) * 0.5f * 960, screen.y, 1e-2f);
    EXPECT_NEAR(clip.w, screen.z, 1e-4f);  // the depth in front is the clip w
  }
  // The clip planes sit at their depths along the forward axis.
  auto depthOf = [&](float distance) {
    const glm::vec4 clip =
        viewProjection * glm::vec4(camera.ScreenToWorldPoint({100, 700}, distance), 1);
    return clip.z / clip.w;
  };
  EXPECT_NEAR(depthOf(0.5f), -1.0f, 1e-4f);
  EXPECT_NEAR(depthOf(50.0f), 1.0f, 1e-4f);
  // The view matrix puts the eye at the origin and the forward axis along -z.
  const glm::mat4 view = camera.ViewMatrix();
  ExpectNear(glm::vec3(view * glm::vec4(object.GetWorldPosition(), 1)), {0, 0, 0});
  ExpectNear(glm::vec3(view * glm::vec4(object.Forward(), 0)), {0, 0, -1});
  ExpectNear(glm::vec3(view * glm::vec4(object.Right(), 0)), {1, 0, 0});
}

TEST_F(CameraTest, ScreenRaysStartOnTheNearPlaneAndPassThroughEveryDepth) {
  PlaceLikeTheGame();
  camera.nearClip = 0.3f;
  const glm::vec2 screen(400, 800);
  const CameraRay ray = camera.ScreenPointToRay(screen);
  EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
  ExpectNear(ray.origin, camera.ScreenToWorldPoint(screen, 0.3f));
  const glm::vec3 far = camera.ScreenToWorldPoint(screen, 9.0f);
  ExpectNear(ray.PointAt(glm::length(far - ray.origin)), far, 1e-3f);
}

TEST(CameraLoadTest, ReadsItsDesignerFieldsAndRejectsImpossibleOnes) {
  ComponentRegistry registry;
  RegisterEngineComponents(registry);
  AssetLibrary assets;
  Scene scene;
  auto good = BuildScene(scene, Json::parse(R"([{"name": "Cam", "components": [
      {"type": "Camera", "fieldOfView": 45, "nearClip": 0.1, "farClip": 200}]}])"),
                         "scene.json", registry, assets);
  ASSERT_TRUE(good) << good.Error().message;
  const Camera* camera = (*good)[0]->GetComponent<Camera>();
  ASSERT_NE(camera, nullptr);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 45);
  EXPECT_FLOAT_EQ(camera->nearClip, 0.1f);
  EXPECT_FLOAT_EQ(camera->farClip, 200);

  for (const char* bad : {R"({"type": "Camera", "fieldOfView": 180})",
                          R"({"type": "Camera", "nearClip": 5, "farClip": 1})"}) {
    auto result = BuildScene(
        scene, Json::parse(std::string(R"([{"name": "Cam", "components": [)") + bad + "]}]"),
        "scene.json", registry, assets);
    ASSERT_FALSE(result) << bad;
    EXPECT_NE(result.Error().message.find("scene.json"), std::string::npos)
        << result.Error().message;
  }
}

}  // namespace
}  // namespace engine
