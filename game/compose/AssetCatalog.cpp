/*
 * Reads the material and sprite lists into the asset library. Both public loaders go through
 * LoadList, which parses the whole file into a local vector first and registers the records only
 * while the read context holds no fault, so a file with a bad field adds nothing to the library.
 */
#include "game/compose/AssetCatalog.h"

#include <memory>
#include <vector>

#include "engine/assets/AssetLibrary.h"
#include "engine/assets/FieldReader.h"
#include "engine/assets/Sprite.h"
#include "engine/core/Json.h"
#include "engine/render/Material.h"

namespace game {

namespace {

void LoadMaterial(engine::FieldReader& r, engine::Material& m) {
  r.Require("id", m.id);
  r.RequireColor("color", m.color);
  r.Read("shininess", m.shininess);
  r.Read("specular", m.specular);
  r.Read("unlit", m.unlit);
}

void LoadSprite(engine::FieldReader& r, engine::Sprite& s) {
  r.Require("id", s.id);
  r.Require("file", s.file);
  r.Require("width", s.width);
  r.Require("height", s.height);
  r.Check(s.width > 0, "width", "the size must be positive");
  r.Check(s.height > 0, "height", "the size must be positive");
  if (r.Read("uvRect", s.uvRect)) {
    const glm::vec4& uv = s.uvRect;
    // The check runs only when the field was read. Both pairs must be strictly ordered: [0, 0,
    // 0.5, 1] passes, while [0.5, 0, 0.5, 1] has no width and is refused.
    r.Check(uv.x >= 0 && uv.y >= 0 && uv.z <= 1 && uv.w <= 1 && uv.x < uv.z && uv.y < uv.w,
            "uvRect",
            "must be [left, top, right, bottom] inside the sheet: 0 <= left < right <= 1, "
            "0 <= top < bottom <= 1");
  }
}

// Reads {"<key>": [records]} and registers each record under its id.
template <class T, class Load>
engine::LoadResult<void> LoadList(const std::filesystem::path& file, const char* key, Load load,
                                  engine::AssetLibrary& assets) {
  auto document = engine::LoadJsonFile(file);
  if (!document) return document.Error();
  engine::ReadContext context(file.string(), &assets);
  engine::FieldReader root(context, "", "", *document);
  std::vector<T> items;
  root.ReadList(key, items, load);
  root.Finish();
  for (T& item : items) {
    // Stops before the first record when parsing failed, and after a duplicate id; the records
    // registered before the duplicate stay in the library.
    if (context.Failed()) break;
    // Copied before the item is moved into the shared asset, since the message below still needs
    // it.
    const std::string id = item.id;
    if (!assets.Register<T>(id, std::make_shared<const T>(std::move(item))))
      root.Fail(key, "the id \"" + id + "\" is used twice");
  }
  return context.Result();
}

}  // namespace

engine::LoadResult<void> LoadMaterials(const std::filesystem::path& file,
                                       engine::AssetLibrary& assets) {
  return LoadList<engine::Material>(file, "materials", LoadMaterial, assets);
}

engine::LoadResult<void> LoadSprites(const std::filesystem::path& file,
                                     engine::AssetLibrary& assets) {
  return LoadList<engine::Sprite>(file, "sprites", LoadSprite, assets);
}

}  // namespace game
