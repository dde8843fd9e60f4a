// The renderer on a real GL context: a lit scene read back pixel by pixel, sprites and effects
// blended over it, the interface on top at its anchored place, screenshots, and bad assets.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>

#include "engine/EngineComponents.h"
#include "engine/assets/AssetLibrary.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneFile.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/GlTestSupport.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/render/TrailRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "support/TempDir.h"

namespace engine {
namespace {

using testing::ColorNear;
using testing::PixelAt;

const glm::vec3 kSky(0.2f, 0.3f, 0.4f);

std::shared_ptr<const Material> Flat(glm::vec3 color, float alpha = 1) {
  auto m = std::make_shared<Material>();
  m->color = glm::vec4(color, alpha);
  m->unlit = true;
  return m;
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = testing::SharedTestWindow();
    ASSERT_TRUE(window_);
    RenderSettings settings;
    settings.assetDir = testing::AssetDir();
    settings.present = false;
    std::string error;
    render_ = RenderSystem::Create(*window_, settings, error);
    ASSERT_TRUE(render_) << error;
    // A camera 10 above the origin looking straight down, screen up along +z.
    Object& cameraObject = scene_.CreateObject("Camera");
    cameraObject.SetWorldPosition({0, 10, 0});
    cameraObject.LookAt({0, 0, 0}, {0, 0, 1});
    camera_ = &cameraObject.AddComponent<Camera>();
    cameraObject.AddComponent<CameraBackground>().color = glm::vec4(kSky, 1);
  }
  void TearDown() override { render_.reset(); }
  Object& AddMesh(const char* name, const char* mesh, glm::vec3 at,
                  std::shared_ptr<const Material> m) {
    Object& object = scene_.CreateObject(name);
    object.SetWorldPosition(at);
    auto& renderer = object.AddComponent<MeshRenderer>();
    renderer.mesh = mesh;
    renderer.material = std::move(m);
    return object;
  }
  // A matte light-grey floor 20 wide with its top at y 0, under a sun travelling down and towards
  // +x at 45 degrees: a shadow of what stands at height h lies h further along +x.
  // Returns the floor's material, for more of the same grey.
  std::shared_ptr<const Material> LitFloor() {
    auto floor = std::make_shared<Material>();
    floor->color = {0.9f, 0.9f, 0.9f, 1};
    floor->specular = 0;
    Object& light = scene_.CreateObject("Sun");
    light.LookAt({1, -1, 0}, {0, 0, 1});
    light.AddComponent<DirectionalLight>().intensity = 0.8f;
    AddMesh("Floor", "box", {0, -0.5f, 0}, floor).SetLocalScale({20, 1, 20});
    return floor;
  }
  // Draws one frame and reads it back.
  void Draw() {
    render_->Render(scene_);
    pixels_ = window_->ReadPixels(size_);
  }
  testing::Rgba At(glm::vec2 screen) const { return PixelAt(pixels_, size_, screen); }
  testing::Rgba AtWorld(glm::vec3 world) const {
    return At(glm::vec2(camera_->WorldToScreenPoint(world)));
  }

  Window* window_ = nullptr;
  std::unique_ptr<RenderSystem> render_;
  Scene scene_;
  Camera* camera_ = nullptr;
  std::vector<unsigned char> pixels_;
  glm::ivec2 size_{0};
};

TEST_F(RenderTest, ABoxAndASphereShowInTheirColoursOverTheBackground) {
  AddMesh("Box", "box", {-1.5f, 0, 0}, Flat({0.9f, 0.1f, 0.1f}));
  AddMesh("Sphere", "sphere", {1.5f, 0, 2}, Flat({0.1f, 0.8f, 0.2f}));
  Draw();
  ASSERT_EQ(size_, glm::ivec2(540, 960));
  EXPECT_TRUE(ColorNear(At({2, 2}), kSky));
  EXPECT_TRUE(ColorNear(At({537, 957}), kSky));
  EXPECT_TRUE(ColorNear(AtWorld({-1.5f, 0.5f, 0}), {0.9f, 0.1f, 0.1f}));
  EXPECT_TRUE(ColorNear(AtWorld({1.5f, 0.5f, 2}), {0.1f, 0.8f, 0.2f}));
  // Between them nothing is drawn. The camera looks down with +z up the screen: the sphere,
  // further along +z, is above the box's row.
  EXPECT_TRUE(ColorNear(AtWorld({0, 0, 1}), kSky));
  EXPECT_LT(camera_->WorldToScreenPoint({1.5f, 0, 2}).y,
            camera_->WorldToScreenPoint({-1.5f, 0, 0}).y);
  EXPECT_GT(camera_->WorldToScreenPoint({1.5f, 0, 2}).x, 270);  // +x is to the right
  EXPECT_EQ(render_->Stats().meshInstances, 2);
}

// Spheres small on screen are drawn coarser, large ones in full, and the full one is round: its
// outline lies within a pixel or two of the true circle all the way round.
TEST_F(RenderTest, SpheresAreDrawnInFullDetailWhenLargeOnScreenAndCoarserWhenSmall) {
  const int full = static_cast<int>(MakeBuiltInMesh("sphere")->indices.size() / 3);
  float below = 0;
  int coarsest = full;
  for (int level = 1; auto coarser = MakeLowDetailMesh("sphere", level, below); ++level)
    coarsest = static_cast<int>(coarser->indices.size() / 3);
  ASSERT_LT(coarsest, full);

  // The camera is 10 above the floor: radius 3 is about 250 pixels, radius 0.1 about 8.
  Object& big = AddMesh("Big", "sphere", {0, 0, 0}, Flat({0.1f, 0.8f, 0.2f}));
  big.SetLocalScale(glm::vec3(6));
  Draw();
  EXPECT_EQ(render_->Stats().meshTriangles, full);
  const glm::vec2 centre(camera_->WorldToScreenPoint({0, 0, 0}));
  const float radius = glm::distance(centre, glm::vec2(camera_->WorldToScreenPoint({3, 0, 0})));
  // Seen from 10 away the outline is the cone of sight touching the sphere: a little wider than
  // the radius measured in the plane of its centre.
  const float outline = radius / std::sqrt(1 - 9.0f / 100);
  for (int step = 0; step < 24; ++step) {
    const float angle = glm::radians(15.0f * static_cast<float>(step) + 7.0f);
    const glm::vec2 way(std::cos(angle), std::sin(angle));
    EXPECT_TRUE(ColorNear(At(centre + way * (outline - 3)), {0.1f, 0.8f, 0.2f})) << step;
    EXPECT_TRUE(ColorNear(At(centre + way * (outline + 3)), kSky)) << step;
  }

  big.SetLocalScale(glm::vec3(0.2f));
  Draw();
  EXPECT_EQ(render_->Stats().meshTriangles, coarsest);
  EXPECT_TRUE(ColorNear(At(centre), {0.1f, 0.8f, 0.2f}));
}

// Blended meshes of the same shape share one draw and still go back to front: the nearer
// half-transparent plane is mixed over the farther one, not under it, whichever was added first.
TEST_F(RenderTest, BlendedMeshesAreMixedFarthestFirst) {
  AddMesh("Near", "plane", {0, 2, 0}, Flat({0, 0, 1}, 0.5f)).SetLocalScale({2, 1, 2});
  AddMesh("Far", "plane", {0, 0, 0}, Flat({1, 0, 0}, 0.5f)).SetLocalScale({4, 1, 4});
  AddMesh("Farthest", "plane", {0, -1, 0}, Flat({0, 1, 0}, 0.5f)).SetLocalScale({6, 1, 6});
  Draw();
  const glm::vec3 farthest = glm::mix(kSky, glm::vec3(0, 1, 0), 0.5f);
  const glm::vec3 far = glm::mix(farthest, glm::vec3(1, 0, 0), 0.5f);
  EXPECT_TRUE(ColorNear(AtWorld({0, 2, 0}), glm::mix(far, glm::vec3(0, 0, 1), 0.5f), 8));
  EXPECT_TRUE(ColorNear(AtWorld({1.6f, 0, 1.6f}), far, 8));
  EXPECT_TRUE(ColorNear(AtWorld({2.6f, -1, 2.6f}), farthest, 8));
  EXPECT_EQ(render_->Stats().meshInstances, 3);
}

TEST_F(RenderTest, LightShadesTheFacesAndTheNearerObjectHidesTheFarther) {
  auto lit = std::make_shared<Material>();
  lit->color = {0.8f, 0.2f, 0.2f, 1};
  lit->specular = 0;
  Object& light = scene_.CreateObject("Sun");
  light.LookAt({0, -1, 0}, {0, 0, 1});  // straight down onto the top faces
  auto& sun = light.AddComponent<DirectionalLight>();
  sun.intensity = 0.5f;
  sun.ambient = {0.25f, 0.25f, 0.25f, 1};
  AddMesh("Floor", "box", {0, -1, 0}, Flat({1, 1, 1})).SetLocalScale({20, 1, 20});
  AddMesh("Lit", "box", {0, 0, 0}, lit);
  Draw();
  // Top face: ambient plus the full light, 0.8 * (0.25 + 0.5) on red.
  EXPECT_TRUE(ColorNear(AtWorld({0, 0.5f, 0}), {0.6f, 0.15f, 0.15f}, 4));
  // The white floor around it, drawn behind the box but in front of the background.
  EXPECT_TRUE(ColorNear(AtWorld({3, -0.5f, 3}), {1, 1, 1}));
  // With the light turned off, only the ambient is left.
  sun.SetEnabled(false);
  scene_.CreateObject("Dark").AddComponent<DirectionalLight>().intensity = 0;
  Draw();
  EXPECT_TRUE(ColorNear(AtWorld({0, 0.5f, 0}), {0.8f * 0.42f, 0.2f * 0.44f, 0.2f * 0.48f}, 4));
}

// A ball over a lit floor, the light slanting across it: the floor behind the ball from the light
// is darker than the floor in the open, by the part of the light the shadow takes; a ball that
// casts no shadow leaves it as lit as the open floor, and so does a scene with shadows off.
// Dropped, the map's GPU objects are made again by the next frame.
TEST_F(RenderTest, MeshesCastTheKeyLightsShadowOnTheFloor) {
  LitFloor();
  Object& ball = AddMesh("Ball", "sphere", {-2, 2, 0}, Flat({0.9f, 0.1f, 0.1f}));
  const glm::vec3 behind(0, 0, 0);  // where the ray from the light through the ball meets the floor
  const glm::vec3 open(0, 0, 3);
  Draw();
  const testing::Rgba shaded = AtWorld(behind), lit = AtWorld(open);
  EXPECT_LT(shaded.r + 40, lit.r) << "the ball's shadow lies behind it";
  EXPECT_GT(shaded.r, 40) << "a shadow keeps the ambient light";
  ball.GetComponent<MeshRenderer>()->castShadows = false;
  Draw();
  EXPECT_TRUE(ColorNear(AtWorld(behind), {lit.r / 255.0f, lit.g / 255.0f, lit.b / 255.0f}, 3));
  ball.GetComponent<MeshRenderer>()->castShadows = true;
  render_->GetRenderer().SetShadows(false);
  Draw();
  EXPECT_TRUE(ColorNear(AtWorld(behind), {lit.r / 255.0f, lit.g / 255.0f, lit.b / 255.0f}, 3));
  EXPECT_EQ(render_->Stats().shadowCasters, 0);
  // Its GPU objects dropped (as after a lost context), the map is made again when next needed.
  render_->GetRenderer().SetShadows(true);
  render_->GetRenderer().DropShadowMap();
  Draw();
  EXPECT_LT(AtWorld(behind).r + 40, lit.r) << "made again after being dropped";
  EXPECT_EQ(render_->Stats().shadowCasters, 2) << "the ball and the floor";
}

// The blob kind: a ball's shadow is a soft disc laid on the floor where the light through the
// ball meets it, as dark there as the map's shadow, while the floor beside it stays lit and the
// map holds only what is not round. Two balls whose shadows overlap darken the floor once, as
// one map would; an obstacle's map shadow under a blob is not darkened again.
TEST_F(RenderTest, BlobShadowsDarkenTheFloorUnderBallsOnceWhereverTheyMeet) {
  const auto floor = LitFloor();
  const glm::vec3 behind(0, 0, 0);  // where the ray from the light through the ball meets the floor
  const glm::vec3 beside(0, 0, 1.2f);
  const glm::vec3 open(0, 0, 3);
  Object& ball = AddMesh("Ball", "sphere", {-2, 2, 0}, Flat({0.9f, 0.1f, 0.1f}));
  // The map's shadow, for comparison.
  Draw();
  const testing::Rgba mapShaded = AtWorld(behind);

  render_->GetRenderer().SetShadowKind(ShadowKind::Blob);
  Draw();
  const testing::Rgba shaded = AtWorld(behind), lit = AtWorld(open);
  EXPECT_LT(shaded.r + 40, lit.r) << "the ball's blob lies behind it";
  EXPECT_TRUE(ColorNear(AtWorld(beside), {lit.r / 255.0f, lit.g / 255.0f, lit.b / 255.0f}, 3))
      << "and the floor beside it is lit";
  EXPECT_TRUE(
      ColorNear(shaded, {mapShaded.r / 255.0f, mapShaded.g / 255.0f, mapShaded.b / 255.0f}, 8))
      << "as dark as the map's shadow";
  EXPECT_EQ(render_->Stats().shadowBlobs, 1);
  EXPECT_EQ(render_->Stats().shadowCasters, 1) << "the floor alone is drawn into the map";

  // A second ball just above the first: their shadows overlap round `behind`.
  Object& other = AddMesh("Other", "sphere", {-2.3f, 2.3f, 0.1f}, Flat({0.1f, 0.1f, 0.9f}));
  Draw();
  EXPECT_TRUE(
      ColorNear(AtWorld(behind), {shaded.r / 255.0f, shaded.g / 255.0f, shaded.b / 255.0f}, 3))
      << "overlapping blobs darken once";
  EXPECT_EQ(render_->Stats().shadowBlobs, 2);
  other.SetActive(false);

  // A bar between the ball and the floor, across the light: its map shadow runs through the
  // ball's blob.
  AddMesh("Bar", "box", {-1, 1, 0}, floor).SetLocalScale({0.2f, 0.2f, 3});
  ball.SetActive(false);
  Draw();
  const testing::Rgba barShaded = AtWorld(behind);
  ASSERT_LT(barShaded.r + 40, lit.r) << "the bar's own shadow";
  ball.SetActive(true);
  Draw();
  EXPECT_TRUE(ColorNear(AtWorld(behind),
                        {barShaded.r / 255.0f, barShaded.g / 255.0f, barShaded.b / 255.0f}, 3))
      << "the blob adds nothing where the map already shades";

  render_->GetRenderer().SetShadowKind(ShadowKind::Off);
  Draw();
  EXPECT_TRUE(ColorNear(AtWorld(behind), {lit.r / 255.0f, lit.g / 255.0f, lit.b / 255.0f}, 3));
  EXPECT_EQ(render_->Stats().shadowBlobs + render_->Stats().shadowCasters, 0);
}

TEST_F(RenderTest, SpritesLieOnThePlayfieldWithTheirAlpha) {
  AddMesh("Floor", "plane", {0, 0, 0}, Flat({1, 1, 1})).SetLocalScale({20, 1, 20});
  Object& splash = scene_.CreateObject("Splash");
  splash.SetWorldPosition({0, 0.001f, 0});
  splash.SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)));
  auto& sprite = splash.AddComponent<SpriteRenderer>();
  sprite.sprite = std::make_shared<Sprite>(
      Sprite{"splash_1", "textures/splashes.png", 256, 256, {0, 0, 0.5f, 0.5f}});
  sprite.color = {0.1f, 0.3f, 0.9f, 1};
  sprite.pixelsPerUnit = 64;  // 4 x 4 world units
  Draw();
  EXPECT_TRUE(ColorNear(AtWorld({0, 0, 0}), {0.1f, 0.3f, 0.9f}, 8));  // the opaque middle
  EXPECT_TRUE(ColorNear(AtWorld({1.9f, 0, 1.9f}), {1, 1, 1}, 8));     // a clear corner
  EXPECT_TRUE(render_->GetRenderer().Textures().Failures().empty());
}

TEST_F(RenderTest, TrailsAndParticlesAreBlendedOverTheWorld) {
  Object& mover = scene_.CreateObject("Dart");
  auto& trail = mover.AddComponent<TrailRenderer>();
  trail.time = 10;
  trail.startWidth = trail.endWidth = 0.5f;
  trail.startColor = trail.endColor = {1, 0.5f, 0, 1};
  trail.minVertexDistance = 0.01f;
  for (int i = 0; i <= 10; ++i) {
    mover.SetWorldPosition({-2.0f + 0.4f * i, 0, -3});
    scene_.Frame(1 / 60.f);
  }
  Object& burst = scene_.CreateObject("Burst");
  burst.SetWorldPosition({0, 0, 3});
  auto& effect = burst.AddComponent<ParticleSystem>();
  effect.playOnAwake = false;
  effect.startSpeed = {0, 0};
  effect.startSize = {1.5f, 1.5f};
  effect.radius = 0;
  effect.rateOverTime = 0;
  effect.startColor = {0, 1, 1, 1};
  effect.bursts = {{0, 5}};
  effect.Play();
  effect.Simulate(0.01f);
  ASSERT_EQ(effect.Particles().size(), 5u);
  Draw();
  EXPECT_TRUE(ColorNear(AtWorld({0, 0, -3}), {1, 0.5f, 0}, 8));
  EXPECT_TRUE(ColorNear(AtWorld({0, 0, -4}), kSky));  // beside the ribbon
  EXPECT_TRUE(ColorNear(AtWorld({0, 0, 3}), {0, 1, 1}, 8));
  EXPECT_TRUE(ColorNear(AtWorld({1.2f, 0, 3}), kSky));  // outside the particles' discs
}

TEST_F(RenderTest, TheInterfaceIsDrawnOnTopAtItsAnchoredPlace) {
  AddMesh("Box", "box", {0, 0, 0}, Flat({0.9f, 0.1f, 0.1f})).SetLocalScale({6, 1, 6});
  Object& canvas = scene_.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  // A blue bar along the top, 20 in from the sides.
  Object& bar = scene_.CreateObject("Bar", &canvas);
  auto& barRect = bar.AddComponent<RectTransform>();
  barRect.anchor = {0, 0};
  barRect.anchorMax = glm::vec2(1, 0);
  barRect.pivot = {0.5f, 0};
  barRect.offset = {0, 20};
  barRect.size = {-40, 60};
  bar.AddComponent<Image>().color = {0.1f, 0.2f, 0.9f, 1};
  // A black panel in the middle over the red box, with a white "H" on it.
  Object& panel = scene_.CreateObject("Panel", &canvas);
  panel.AddComponent<RectTransform>().size = {300, 200};
  panel.AddComponent<Image>().color = {0, 0, 0, 1};
  Object& label = scene_.CreateObject("Label", &panel);
  auto& labelRect = label.AddComponent<RectTransform>();
  labelRect.anchor = {0, 0};
  labelRect.anchorMax = glm::vec2(1, 1);
  labelRect.size = {0, 0};
  auto& text = label.AddComponent<Text>();
  text.text = "H";
  text.fontSize = 160;
  text.bold = true;
  Draw();
  EXPECT_TRUE(ColorNear(At({270, 50}), {0.1f, 0.2f, 0.9f}));
  EXPECT_TRUE(ColorNear(At({10, 50}), kSky));                  // left of the bar's margin
  EXPECT_TRUE(ColorNear(At({270, 90}), kSky));                 // below it
  EXPECT_TRUE(ColorNear(At({140, 400}), {0, 0, 0}));           // the panel's corner over the box
  EXPECT_TRUE(ColorNear(At({110, 480}), {0.9f, 0.1f, 0.1f}));  // the box beside the panel
  // The letter: its crossbar crosses the middle, its counters are open above and below it.
  EXPECT_TRUE(ColorNear(At({270, 480}), {1, 1, 1}, 10));
  EXPECT_TRUE(ColorNear(At({270, 440}), {0, 0, 0}, 10));
  EXPECT_TRUE(ColorNear(At({270, 525}), {0, 0, 0}, 10));

  // Fading the panel out shows the box through it; the text fades on its own.
  panel.GetComponent<Image>()->color.a = 0;
  text.color.a = 0;
  Draw();
  EXPECT_TRUE(ColorNear(At({140, 400}), {0.9f, 0.1f, 0.1f}));
  EXPECT_TRUE(ColorNear(At({270, 480}), {0.9f, 0.1f, 0.1f}));
}

TEST_F(RenderTest, ImagesShowTheirSpriteTintedAndTheViewportFollowsTheWindow) {
  Object& canvas = scene_.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  Object& splash = scene_.CreateObject("Splash", &canvas);
  auto& rect = splash.AddComponent<RectTransform>();
  rect.size = {256, 256};
  auto& image = splash.AddComponent<Image>();
  image.sprite = std::make_shared<Sprite>(
      Sprite{"splash_4", "textures/splashes.png", 256, 256, {0.5f, 0.5f, 1, 1}});
  image.color = {1, 0.8f, 0, 1};
  Draw();
  EXPECT_TRUE(ColorNear(At({270, 480}), {1, 0.8f, 0}));
  EXPECT_TRUE(ColorNear(At({270 - 126, 480 - 126}), kSky, 10));  // the sprite's clear corner
  EXPECT_EQ(camera_->ViewportSize(), glm::ivec2(540, 960));
  EXPECT_EQ(UiSystem::Of(scene_).ScreenSize(), glm::ivec2(540, 960));
}

TEST_F(RenderTest, TheLastFrameIsWrittenAsAScreenshot) {
  AddMesh("Box", "box", {0, 0, 0}, Flat({0.9f, 0.1f, 0.1f}));
  render_->KeepLastFrame(true);
  std::string error;
  testsupport::TempDir dir;
  EXPECT_FALSE(render_->WriteLastFrame(dir / "none.png", error));
  render_->OnRender(scene_);
  ASSERT_TRUE(render_->HasLastFrame());
  ASSERT_TRUE(render_->WriteLastFrame(dir / "shot.png", error)) << error;
  ImagePixels shot;
  ASSERT_TRUE(LoadImageFile(dir / "shot.png", shot, error)) << error;
  ASSERT_EQ(shot.size, glm::ivec2(540, 960));
  EXPECT_TRUE(ColorNear(PixelAt(shot.rgba, shot.size, {270, 480}), {0.9f, 0.1f, 0.1f}));
  EXPECT_TRUE(ColorNear(PixelAt(shot.rgba, shot.size, {5, 5}), kSky));
  EXPECT_EQ(PixelAt(shot.rgba, shot.size, {5, 5}).a, 255);
}

TEST_F(RenderTest, AMissingTextureIsReportedOnceAndDrawnPlain) {
  Object& canvas = scene_.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  Object& broken = scene_.CreateObject("Broken", &canvas);
  broken.AddComponent<RectTransform>();
  auto& image = broken.AddComponent<Image>();
  image.sprite = std::make_shared<Sprite>(Sprite{"gone", "textures/gone.png", 64, 64});
  image.color = {0, 1, 0, 1};
  Draw();
  Draw();
  EXPECT_EQ(render_->GetRenderer().Textures().Failures(),
            std::vector<std::string>{"textures/gone.png"});
  EXPECT_TRUE(ColorNear(At({270, 480}), {0, 1, 0}));
}

// A text of the game's own kind: a subclass of Text registered under its own name.
class Caption : public Text {};

// The interface finds components by what they are, not by the name they go by: a subclass of
// Text under its own registered name is drawn and touched like a Text.
TEST_F(RenderTest, ADerivedTextUnderItsOwnNameIsDrawnAndTouched) {
  ComponentRegistry registry;
  RegisterEngineComponents(registry);
  registry.Register<Caption>("Caption", [](Caption& c, FieldReader& r) {
    r.Read("text", c.text);
    r.Read("fontSize", c.fontSize);
    r.Read("bold", c.bold);
    r.Read("raycastTarget", c.raycastTarget);
  });
  AssetLibrary assets;
  auto roots = BuildScene(scene_, Json::parse(R"([{"name": "Canvas", "components": [
      {"type": "Canvas"}], "children": [
      {"name": "Label", "components": [
        {"type": "RectTransform", "size": [300, 200]},
        {"type": "Caption", "text": "H", "fontSize": 160, "bold": true, "raycastTarget": true}]}]}])"),
                          "scene.json", registry, assets);
  ASSERT_TRUE(roots) << roots.Error().message;
  BringToLifeTogether(scene_, *roots);
  const Object* label = scene_.Find("Canvas/Label");
  ASSERT_NE(label, nullptr);
  ASSERT_NE(label->GetComponent<Caption>(), nullptr);
  EXPECT_EQ(label->GetComponent<Caption>()->TypeName(), "Caption");

  Draw();
  // The letter's crossbar is white at the middle; its counters show the sky above and below.
  EXPECT_TRUE(ColorNear(At({270, 480}), {1, 1, 1}, 10));
  EXPECT_TRUE(ColorNear(At({270, 440}), kSky, 10));
  const auto hit = UiSystem::Of(scene_).HitTest({270, 480});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->object, label);
  EXPECT_FALSE(UiSystem::Of(scene_).HitTest({270, 700}).has_value());  // outside its rectangle
}

}  // namespace
}  // namespace engine
