// The real game composed headless with the lobby objects of assets/ui/lobby.json placed under the
// "Canvas" root (their references prefixed with "Canvas/", as they are merged into the scene),
// the lobby and the second settings panel bound for Initialize, a recording browser, and brought
// to the lobby.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../support/GameFixture.h"
#include "engine/core/Json.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/di/Container.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"
#include "game/hub/DataManager.h"
#include "game/hub/GameManager.h"
#include "game/services/ThirdPartyManager.h"
#include "game/ui/LobbyUI.h"
#include "game/ui/SettingsUI.h"
#include "platform/browser/BrowserOpener.h"

namespace game::testing {

using testsupport::kFrame;

// Designer references (fields named "_..." and click targets) that point into the lobby file's
// own roots get the prefix of the root they are placed under.
inline void PrefixReferences(engine::Json& node, const std::string& prefix) {
  if (node.is_array()) {
    for (engine::Json& item : node) PrefixReferences(item, prefix);
    return;
  }
  if (!node.is_object()) return;
  for (auto it = node.begin(); it != node.end(); ++it) {
    const bool isReference = it.key() == "target" || it.key().starts_with("_");
    if (isReference && it.value().is_string()) {
      const std::string path = it.value().get<std::string>();
      for (const char* root : {"Lobby", "Settings Dim", "Settings"}) {
        const std::string r = root;
        if (path == r || path.starts_with(r + "/") || path.starts_with(r + "#")) {
          it.value() = prefix + path;
          break;
        }
      }
    } else {
      PrefixReferences(it.value(), prefix);
    }
  }
}

// The test scene with the lobby file merged under "Canvas", written into `dir`.
inline std::filesystem::path WriteLobbyScene(const std::filesystem::path& dir) {
  auto base = engine::LoadJsonFile(POPFIELD_TEST_DATA_DIR "/ui/scene.json");
  auto lobby =
      engine::LoadJsonFile(std::filesystem::path(POPFIELD_ASSET_DIR) / "ui" / "lobby.json");
  EXPECT_TRUE(base) << base.Error().message;
  EXPECT_TRUE(lobby) << lobby.Error().message;
  if (!base || !lobby) return {};
  engine::Json scene = *base;
  engine::Json objects = *lobby;
  PrefixReferences(objects, "Canvas/");
  for (engine::Json& root : scene)
    if (root["name"] == "Canvas")
      for (engine::Json& object : objects) root["children"].push_back(object);
  const std::filesystem::path file = dir / "scene.json";
  std::ofstream(file) << scene.dump(1);
  return file;
}

class LobbyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sceneFile_ = WriteLobbyScene(sceneDir_.Path());
    ASSERT_FALSE(sceneFile_.empty());
    Compose();
    RunSeconds(1.1f);  // loading, then the lobby
    ASSERT_EQ(Manager().GameState(), GameStates::Lobby);
  }

  // Composes the game afresh on the same data directory (a restart).
  void Compose() {
    game_.reset();
    testsupport::GameConfig config = testsupport::RealAssetsConfig(data_.Path());
    config.sceneFile = sceneFile_;
    config.browser = &browser_;
    game_ = testsupport::ComposeGame(config);
    ASSERT_TRUE(game_);
    // The scene binds the lobby and its settings panel, so that their Initialize runs.
    ASSERT_TRUE(Container().HasBinding<LobbyUI>());
    ASSERT_TRUE(Container().HasBinding<SettingsUI>());
  }

  engine::Scene& Scene() { return game_->GetScene(); }
  GameManager& Manager() { return game_->GetGameManager(); }
  engine::Container& Container() { return game_->GetContainer(); }
  ThirdPartyManager& Hub() { return Container().Resolve<ThirdPartyManager>(); }
  DataManager& Data() { return Container().Resolve<DataManager>(); }
  LobbyUI& Lobby() { return Container().Resolve<LobbyUI>(); }
  SettingsUI& Settings() { return Container().Resolve<SettingsUI>(); }

  void RunSeconds(float seconds) { testsupport::RunSeconds(Scene(), seconds); }

  engine::Object& Get(const std::string& path) {
    engine::Object* found = Scene().Find(path);
    EXPECT_NE(found, nullptr) << path;
    return found ? *found : Scene().CreateObject("missing " + path);
  }
  bool Shown(const std::string& path) { return Get(path).IsActiveInHierarchy(); }
  // A click as a finger gives it: nothing happens unless the button is shown.
  void Click(const std::string& path) {
    engine::Button* button = Get(path).GetComponent<engine::Button>();
    ASSERT_NE(button, nullptr) << path << " has no button";
    button->Click();
  }
  // The centre of an element on the screen, when it is laid out.
  std::optional<glm::vec2> CentreOf(const std::string& path) {
    const engine::Object* object = &Get(path);
    for (const engine::UiElement& e : engine::UiSystem::Of(Scene()).Layout()) {
      if (e.object != object) continue;
      const auto corners = e.ScreenCorners();
      return (corners[0] + corners[2]) * 0.5f;
    }
    return std::nullopt;
  }

  testsupport::TempDir data_;
  testsupport::TempDir sceneDir_;
  std::filesystem::path sceneFile_;
  platform::RecordingBrowserOpener browser_;
  std::unique_ptr<testsupport::TestGame> game_;
};

}  // namespace game::testing
