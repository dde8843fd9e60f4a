// The target pusher sweeps the playfield for the stage manager's motion alone: in the composed
// scene it keeps moving and nothing on it is drawn.
#include <gtest/gtest.h>

#include <vector>

#include "../support/GameFixture.h"
#include "engine/core/Object.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"

namespace game {
namespace {

TEST(TargetPusherTest, ThePusherMovesButIsNotDrawn) {
  testsupport::TempDir data;
  auto game = testsupport::ComposeGame(testsupport::RealAssetsConfig(data.Path()));
  ASSERT_TRUE(game);
  engine::Scene& scene = game->GetScene();
  testsupport::RunSeconds(scene, 1.2f);
  engine::Object* pusher = scene.Find("Target Pusher");
  ASSERT_NE(pusher, nullptr);
  const float z = pusher->GetLocalPosition().z;
  testsupport::RunSeconds(scene, 0.3f);
  EXPECT_NE(pusher->GetLocalPosition().z, z) << "still sweeping";
  std::vector<engine::MeshRenderer*> meshes;
  pusher->GetComponentsInChildren(meshes);
  std::vector<engine::SpriteRenderer*> sprites;
  pusher->GetComponentsInChildren(sprites);
  EXPECT_TRUE(meshes.empty()) << "a mesh is drawn on the pusher";
  EXPECT_TRUE(sprites.empty()) << "a sprite is drawn on the pusher";
}

}  // namespace
}  // namespace game
