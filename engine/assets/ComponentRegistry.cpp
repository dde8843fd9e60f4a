#include "engine/assets/ComponentRegistry.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/ComponentNames.h"
#include "engine/core/Log.h"

namespace engine {

void ComponentRegistry::Add(Entry entry) {
  if (byName_.contains(entry.name)) {
    LogF(LogLevel::Error, "component type \"%s\" registered twice\n", entry.name.c_str());
    std::abort();
  }
  entries_.push_back(std::make_unique<Entry>(std::move(entry)));
  const Entry& added = *entries_.back();
  byName_.emplace(added.name, &added);
  byType_.emplace(added.type, &added);
  // The registration is where a type's name comes from; a component reads it back through
  // Component::TypeName(). An override of TypeName() that says otherwise is a leftover: the
  // engine never asks it, and it is named here so that it can go.
  RecordComponentName(added.type, added.name);
  const std::unique_ptr<Component> probe = added.create();
  if (const std::string_view answer = probe->TypeName(); answer != added.name)
    LogF(LogLevel::Warning,
         "component type \"%s\" overrides TypeName() with \"%.*s\"; its registered name "
         "is the one used\n",
         added.name.c_str(), static_cast<int>(answer.size()), answer.data());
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
