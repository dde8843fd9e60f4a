/*
 * Keeps assets in one hash map keyed by type and id together, so a lookup succeeds only with the
 * exact type used at registration.
 */
#include "engine/assets/AssetLibrary.h"

namespace engine {

bool AssetLibrary::Add(const std::type_info& type, std::string id,
                       std::shared_ptr<const void> asset) {
  return assets_.emplace(Key{type, std::move(id)}, std::move(asset)).second;
}

std::shared_ptr<const void> AssetLibrary::FindAny(const std::type_info& type,
                                                  std::string_view id) const {
  const auto found = assets_.find(Key{type, std::string(id)});
  return found == assets_.end() ? nullptr : found->second;
}

bool AssetLibrary::HasAnyType(std::string_view id) const {
  // The id is only half of the key, so the entries have to be scanned.
  for (const auto& [key, asset] : assets_)
    if (key.id == id) return true;
  return false;
}

}  // namespace engine
