#include "engine/assets/ComponentRegistry.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

void ComponentRegistry::Add(Entry entry) {
  if (byName_.contains(entry.name)) {
    std::fprintf(stderr, "component type \"%s\" registered twice\n", entry.name.c_str());
    std::abort();
  }
  entries_.push_back(std::make_unique<Entry>(std::move(entry)));
  const Entry& added = *entries_.back();
  byName_.emplace(added.name, &added);
  byType_.emplace(added.type, &added);
}

const ComponentRegistry::Entry* ComponentRegistry::Find(std::string_view name) const {
  const auto found = byName_.find(name);
  return found == byName_.end() ? nullptr : found->second;
}

std::string_view ComponentRegistry::NameOf(const std::type_info& type) const {
  const auto found = byType_.find(type);
  return found == byType_.end() ? std::string_view{} : std::string_view(found->second->name);
}

std::vector<std::string_view> ComponentRegistry::Names() const {
  std::vector<std::string_view> names;
  for (const auto& entry : entries_) names.push_back(entry->name);
  return names;
}

}  // namespace engine
