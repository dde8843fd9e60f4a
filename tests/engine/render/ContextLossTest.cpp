// The render system across a lost GL context: nothing is drawn while it is lost, and once it is
// back every kind of GPU resource (shaders, meshes, textures from files, glyph atlases, video
// pictures) is made again, so that the same scene draws the same frame as before the loss.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/assets/Sprite.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Gl.h"
#include "engine/render/GlTestSupport.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "engine/video/VideoPlayer.h"

namespace engine {
namespace {

using testing::ColorNear;
using testing::PixelAt;

const glm::vec3 kSky(0.2f, 0.3f, 0.4f);
const glm::vec3 kBox(0.9f, 0.1f, 0.1f);

class ContextLossTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = testing::SharedTestWindow();
    ASSERT_TRUE(window_);
    RenderSettings settings;
    settings.assetDir = testing::AssetDir();
    settings.present = false;
    settings.background = glm::vec4(kSky, 1);
    std::string error;
    render_ = RenderSystem::Create(*window_, settings, error);
    ASSERT_TRUE(render_) << error;
    BuildScene();
  }
  void TearDown() override { render_.reset(); }

  // One of each resource kind: a lit box, a sprite from a file, a bold and a regular text (two
  // glyph atlases) and a playing clip.
  void BuildScene() {
    Object& camera = scene_.CreateObject("Camera");
    camera.SetWorldPosition({0, 10, 0});
    camera.LookAt({0, 0, 0}, {0, 0, 1});
    camera.AddComponent<Camera>();
    Object& box = scene_.CreateObject("Box");
    auto& mesh = box.AddComponent<MeshRenderer>();
    mesh.mesh = "box";
    auto material = std::make_shared<Material>();
    material->color = glm::vec4(kBox, 1);
    material->unlit = true;
    mesh.material = material;

    Object& canvas = scene_.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    Object& splash = scene_.CreateObject("Splash", &canvas);
    auto& splashRect = splash.AddComponent<RectTransform>();
    splashRect.size = {256, 256};
    splashRect.offset = {0, -300};
    splash.AddComponent<Image>().sprite = std::make_shared<Sprite>(
        Sprite{"splash_4", "textures/splashes.png", 256, 256, {0.5f, 0.5f, 1, 1}});
    for (bool bold : {true, false}) {
      Object& label = scene_.CreateObject(bold ? "Bold" : "Regular", &canvas);
      auto& rect = label.AddComponent<RectTransform>();
      rect.size = {500, 120};
      rect.offset = {0, bold ? 200.0f : 320.0f};
      auto& text = label.AddComponent<Text>();
      text.text = bold ? "POP 42" : "tap to play";
      text.fontSize = 80;
      text.bold = bold;
    }
    Object& clip = scene_.CreateObject("Clip", &canvas);
    auto& clipRect = clip.AddComponent<RectTransform>();
    clipRect.anchor = {1, 1};
    clipRect.pivot = {1, 1};
    clipRect.size = {135, 240};
    auto& player = clip.AddComponent<VideoPlayer>();
    player.SetClip({(testing::AssetDir() / "videos" / "promo_kite.webm").string()});
    player.Play();
    ASSERT_TRUE(player.Error().empty()) << player.Error();
  }

  std::vector<unsigned char> Draw() {
    render_->Render(scene_);
    glm::ivec2 size;
    std::vector<unsigned char> pixels = window_->ReadPixels(size);
    EXPECT_EQ(size, glm::ivec2(540, 960));
    return pixels;
  }

  Window* window_ = nullptr;
  std::unique_ptr<RenderSystem> render_;
  Scene scene_;
};

TEST_F(ContextLossTest, TheRemadeRendererDrawsTheSameFrameAsBeforeTheLoss) {
  const std::vector<unsigned char> before = Draw();
  ASSERT_TRUE(ColorNear(PixelAt(before, {540, 960}, {270, 480}), kBox));
  // The clip's picture fills the corner (the sprite and the texts are compared below).
  ASSERT_FALSE(ColorNear(PixelAt(before, {540, 960}, {470, 840}), kSky, 20));

  render_->ContextLost();
  EXPECT_TRUE(render_->IsContextLost());
  // The scene goes on while nothing can be drawn (held still here, so that the clip keeps its
  // picture), and a frame then draws nothing at all.
  scene_.GetClock().SetTimeScale(0);
  scene_.Frame(1 / 60.0f);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  render_->OnRender(scene_);
  glm::ivec2 size;
  EXPECT_TRUE(ColorNear(PixelAt(window_->ReadPixels(size), size, {270, 480}), {0, 1, 0}));
  EXPECT_EQ(render_->Stats().drawCalls, 0);

  std::string error;
  ASSERT_TRUE(render_->ContextRestored(error)) << error;
  EXPECT_FALSE(render_->IsContextLost());
  // The clip's picture is the same one: the frame was kept by the player, not by the GPU.
  const std::vector<unsigned char> after = Draw();
  EXPECT_EQ(after, before);
  EXPECT_TRUE(render_->GetRenderer().Textures().Failures().empty());
}

TEST_F(ContextLossTest, ARestoreWithoutALossKeepsTheRendererItHas) {
  Renderer* renderer = &render_->GetRenderer();
  std::string error;
  EXPECT_TRUE(render_->ContextRestored(error)) << error;
  EXPECT_EQ(&render_->GetRenderer(), renderer);
}

}  // namespace
}  // namespace engine
