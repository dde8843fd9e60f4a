// The designer data the game is made of, read from one asset folder and checked: the component
// types the scene and the templates name, the materials, sprites and sounds they refer to by id,
// the templates and the settings records. Read once at start; a fault is one line naming the file
// and the field. It must outlive every game composed from it: the templates and the records are
// shared by reference. While the game runs it can take a newer reading of the same folder in
// place (live editing), keeping those references good.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/AssetLibrary.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TemplateLibrary.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Json.h"
#include "engine/core/LoadResult.h"
#include "game/compose/GameSettingInstaller.h"

namespace game {

class DesignerData {
 public:
  // `sounds` says when the Ogg Vorbis sounds are decoded (engine::AudioDecoding).
  static engine::LoadResult<std::unique_ptr<DesignerData>> Load(
      const std::filesystem::path& assetDir,
      engine::AudioDecoding sounds = engine::AudioDecoding::AtLoad);

  DesignerData(const DesignerData&) = delete;
  DesignerData& operator=(const DesignerData&) = delete;

  const std::filesystem::path& AssetDir() const { return assetDir_; }
  // The game's scene, in the asset folder.
  std::filesystem::path SceneFile() const { return assetDir_ / "scene.json"; }

  // A type registered after loading can still be named by a scene file composed later (a tool's
  // or a test's own components); the templates are read already.
  engine::ComponentRegistry& Registry() { return registry_; }
  engine::AssetLibrary& Assets() { return assets_; }
  engine::TemplateLibrary& Templates() { return *templates_; }
  GameSettingInstaller& Settings() { return *settings_; }

  // Decodes one listed sound still kept encoded (loaded with engine::AudioDecoding::WhenPlayed
  // and not played yet), for a caller that has time to spare between frames; false when none is
  // left.
  bool DecodeNextSound();

  // Takes what `newer` read (the same folder read again, and checked) in place of its own: the
  // asset library, the template library and the four settings records keep their addresses, so
  // that every component and service holding them sees the new values at its next read. `newer`
  // is kept, since its templates build their copies with its registry and assets. The registry
  // here stays as it is (a type registered after loading still counts).
  void Adopt(std::unique_ptr<DesignerData> newer);
  // The ids of the listed assets (materials, sprites, sounds) whose records differ in `newer`,
  // or that only one of the two has: what already holds one of them holds an old asset.
  std::set<std::string> ChangedAssetIds(const DesignerData& newer) const;

 private:
  DesignerData() = default;

  std::filesystem::path assetDir_;
  engine::ComponentRegistry registry_;
  engine::AssetLibrary assets_;
  std::unique_ptr<engine::TemplateLibrary> templates_;
  std::unique_ptr<GameSettingInstaller> settings_;
  std::vector<std::unique_ptr<DesignerData>> superseded_;
  // Each listed asset's record as written, by "<list>/<id>", to tell which ones an edit changed.
  std::map<std::string, engine::Json> records_;
};

}  // namespace game
