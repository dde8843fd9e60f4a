// Designer assets by id (materials, sprites, sounds, templates) for data files to refer to:
// "material": "mat_red". The game registers what it loads; readers look ids up per type.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace engine {

// Ownership: the library shares ownership of every asset; assets are immutable once registered.
// Ids are per type: a material and a sprite may share one.
class AssetLibrary {
 public:
  // Adds `asset` under `id`; false (and the library unchanged) when the id is already taken for
  // that type or the asset is empty.
  template <class T>
  bool Register(std::string id, std::shared_ptr<const T> asset) {
    if (!asset) return false;
    return Add(typeid(T), std::move(id), std::static_pointer_cast<const void>(std::move(asset)));
  }

  // The asset of type T under `id`, or nullptr.
  template <class T>
  std::shared_ptr<const T> Find(std::string_view id) const {
    return std::static_pointer_cast<const T>(FindAny(typeid(T), id));
  }

  // Whether some asset, of any type, has that id (for messages: "mat_red" is not a sprite).
  bool HasAnyType(std::string_view id) const;
  size_t Size() const { return assets_.size(); }

  // Non-template core of Find, for readers that only know the type at run time.
  std::shared_ptr<const void> FindAny(const std::type_info& type, std::string_view id) const;

 private:
  struct Key {
    std::type_index type;
    std::string id;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& key) const {
      return key.type.hash_code() ^ (std::hash<std::string>{}(key.id) * 31);
    }
  };

  bool Add(const std::type_info& type, std::string id, std::shared_ptr<const void> asset);

  std::unordered_map<Key, std::shared_ptr<const void>, KeyHash> assets_;
};

}  // namespace engine
