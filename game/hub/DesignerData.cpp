/*
 * Builds a complete set of designer data from an asset folder, and later merges a freshly read set
 * into the one in use. Load gives back a finished set or the first error it meets; Adopt carries
 * the contents of a finished set into the existing object, which itself stays in place.
 */
#include "game/hub/DesignerData.h"

#include "engine/EngineComponents.h"
#include "engine/audio/AudioClip.h"
#include "game/GameComponents.h"
#include "game/hub/AssetCatalog.h"

namespace game {

engine::LoadResult<std::unique_ptr<DesignerData>> DesignerData::Load(
    const std::filesystem::path& assetDir) {
  std::unique_ptr<DesignerData> data(new DesignerData());
  data->assetDir_ = assetDir;
  engine::RegisterEngineComponents(data->registry_);
  RegisterGameComponents(data->registry_);
  // Templates and settings name assets by id: the lists come first.
  if (auto r = LoadMaterials(assetDir / "materials.json", data->assets_); !r) return r.Error();
  if (auto r = LoadSprites(assetDir / "sprites.json", data->assets_); !r) return r.Error();
  if (auto r = engine::LoadAudioClips(assetDir / "sounds.json", data->assets_); !r)
    return r.Error();
  data->templates_ = std::make_unique<engine::TemplateLibrary>(data->registry_, data->assets_);
  if (auto r = data->templates_->LoadFolder(assetDir / "templates"); !r) return r.Error();
  auto settings = GameSettingInstaller::Load(assetDir / "settings.json", data->assets_);
  if (!settings) return settings.Error();
  data->settings_ = std::move(*settings);
  return data;
}

// The settings object is kept and its four records are assigned in place, so the address of a
// record taken earlier stays valid and shows the new values. The newer set must not be null; it is
// parked in superseded_ rather than destroyed, so that list grows by one a call.
void DesignerData::Adopt(std::unique_ptr<DesignerData> newer) {
  assets_ = newer->assets_;
  templates_->ReplaceWith(*newer->templates_);
  GameSettingInstaller& now = *newer->settings_;
  settings_->audioHandlerSettings = now.audioHandlerSettings;
  settings_->resourceManagerSettings = now.resourceManagerSettings;
  settings_->mainCamSettings = now.mainCamSettings;
  settings_->gameSettings = now.gameSettings;
  superseded_.push_back(std::move(newer));
}

}  // namespace game
