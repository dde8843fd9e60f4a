/*
 * Loads one asset folder into a DesignerData and lets a live one take over a newer reading. Load
 * works in order of dependency: component types, asset lists, templates, then settings, and the
 * first fault ends it. It also keeps each listed record as raw JSON, keyed by list and id;
 * ChangedAssetIds compares these records between two readings, and DecodeNextSound uses their keys
 * to find the sounds.
 */
#include "game/compose/DesignerData.h"

#include "engine/EngineComponents.h"
#include "engine/audio/AudioClip.h"
#include "game/compose/AssetCatalog.h"
#include "game/compose/GameComponents.h"

namespace game {

namespace {

// The records of the checked list files by "<list>/<id>".
std::map<std::string, engine::Json> ReadRecords(const std::filesystem::path& assetDir) {
  std::map<std::string, engine::Json> records;
  for (const char* list : {"materials", "sprites", "sounds"}) {
    auto document = engine::LoadJsonFile(assetDir / (std::string(list) + ".json"));
    // Nothing is reported for what is skipped here: Load calls this only after the loaders of the
    // three lists have accepted the same files.
    if (!document || !document->is_object() || !document->contains(list)) continue;
    for (const engine::Json& record : (*document)[list])
      if (record.is_object() && record.contains("id") && record["id"].is_string())
        records[std::string(list) + "/" + record["id"].get<std::string>()] = record;
  }
  return records;
}

}  // namespace

engine::LoadResult<std::unique_ptr<DesignerData>> DesignerData::Load(
    const std::filesystem::path& assetDir, engine::AudioDecoding sounds) {
  std::unique_ptr<DesignerData> data(new DesignerData());
  data->assetDir_ = assetDir;
  // The types must be registered before the templates are read, because templates name them.
  engine::RegisterEngineComponents(data->registry_);
  RegisterGameComponents(data->registry_);
  // Templates and settings name assets by id: the lists come first.
  if (auto r = LoadMaterials(assetDir / "materials.json", data->assets_); !r) return r.Error();
  if (auto r = LoadSprites(assetDir / "sprites.json", data->assets_); !r) return r.Error();
  if (auto r = engine::LoadAudioClips(assetDir / "sounds.json", data->assets_, sounds); !r)
    return r.Error();
  data->templates_ = std::make_unique<engine::TemplateLibrary>(data->registry_, data->assets_);
  if (auto r = data->templates_->LoadFolder(assetDir / "templates"); !r) return r.Error();
  // Read after the templates, since the settings records name them.
  auto settings = GameSettingInstaller::Load(assetDir / "settings.json", data->assets_);
  if (!settings) return settings.Error();
  data->settings_ = std::move(*settings);
  data->records_ = ReadRecords(assetDir);
  return data;
}

bool DesignerData::DecodeNextSound() {
  constexpr std::string_view kSounds = "sounds/";
  // The map is sorted, so the sound keys form one run. With "materials/a", "sounds/pop" and
  // "sprites/b" the loop starts at "sounds/pop", looks up "pop", and ends at "sprites/b". Each
  // call starts from the first sound again and passes over those no longer encoded.
  for (auto it = records_.lower_bound(std::string(kSounds));
       it != records_.end() && it->first.starts_with(kSounds); ++it) {
    const auto clip = assets_.Find<engine::AudioClip>(it->first.substr(kSounds.size()));
    if (clip && clip->encoded) {
      clip->Decode();
      return true;
    }
  }
  return false;
}

void DesignerData::Adopt(std::unique_ptr<DesignerData> newer) {
  assets_ = newer->assets_;
  templates_->ReplaceWith(*newer->templates_);
  GameSettingInstaller& now = *newer->settings_;
  // The records are assigned one by one into the existing installer. Swapping the settings_
  // pointer instead would leave the container's bindings pointing at destroyed records.
  settings_->audioHandlerSettings = now.audioHandlerSettings;
  settings_->resourceManagerSettings = now.resourceManagerSettings;
  settings_->mainCamSettings = now.mainCamSettings;
  settings_->gameSettings = now.gameSettings;
  records_ = newer->records_;
  superseded_.push_back(std::move(newer));
}

// Compares both ways. If the old reading has materials/a and sprites/b, and the newer one has an
// edited materials/a and a new sounds/c, the result is a, b and c.
std::set<std::string> DesignerData::ChangedAssetIds(const DesignerData& newer) const {
  std::set<std::string> changed;
  // Cuts at the first slash only, so an id with a slash of its own stays whole: "sprites/ui/ok"
  // gives "ui/ok".
  auto idOf = [](const std::string& key) { return key.substr(key.find('/') + 1); };
  for (const auto& [key, record] : records_)
    if (auto it = newer.records_.find(key); it == newer.records_.end() || it->second != record)
      changed.insert(idOf(key));
  for (const auto& [key, record] : newer.records_)
    if (!records_.contains(key)) changed.insert(idOf(key));
  return changed;
}

}  // namespace game
