// The seed corpora of the fuzz targets that read designer data (settings, templates, the scene
// file, the asset lists) and the remote-settings body, replayed through the targets' own entry
// functions. The real assets are seeds too: each must pass every property the targets check.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/fuzzreplay/CorpusReplay.h"
#include "fuzz/targets/AssetListsTarget.h"
#include "fuzz/targets/RemoteSettingsTarget.h"
#include "fuzz/targets/SettingsTarget.h"
#include "fuzz/targets/TemplateTarget.h"

namespace {

const std::filesystem::path kAssets = POPFIELD_ASSET_DIR;

TEST(GameCorpusReplay, SettingsFiles) {
  EXPECT_GE(fuzzreplay::Replay({fuzzreplay::CorpusDir("settings"), kAssets / "settings.json"},
                               fuzz::SettingsOneInput),
            6u);
}

TEST(GameCorpusReplay, TemplatesAndCatalogueStages) {
  EXPECT_GE(fuzzreplay::Replay({fuzzreplay::CorpusDir("template"), kAssets / "templates"},
                               fuzz::TemplateOneInput),
            30u);
}

TEST(GameCorpusReplay, SceneFiles) {
  EXPECT_GE(fuzzreplay::Replay({fuzzreplay::CorpusDir("scene"), kAssets / "scene.json"},
                               fuzz::SceneOneInput),
            4u);
}

TEST(GameCorpusReplay, AssetLists) {
  EXPECT_GE(fuzzreplay::Replay({fuzzreplay::CorpusDir("asset_lists")}, fuzz::AssetListsOneInput),
            4u);
}

TEST(GameCorpusReplay, RemoteSettingsBodies) {
  EXPECT_GE(
      fuzzreplay::Replay({fuzzreplay::CorpusDir("remote_settings")}, fuzz::RemoteSettingsOneInput),
      9u);
}

}  // namespace
