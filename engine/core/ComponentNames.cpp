/*
 * Keeps one process-wide table from component type to registered name, guarded by a mutex.
 * Recording the same pair again changes nothing, while a second name for a type logs an error and
 * aborts. Looking up an unknown type gives an empty view.
 */
#include "engine/core/ComponentNames.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/core/Log.h"

namespace engine {

namespace {

struct NameTable {
  std::mutex mutex;
  // Node-based: a name's characters stay where they are while other types are added.
  std::unordered_map<std::type_index, std::string> names;
};

// Built on the first call, so registration during static initialization finds it ready.
NameTable& Table() {
  static NameTable table;
  return table;
}

}  // namespace

void RecordComponentName(std::type_index type, std::string_view name) {
  NameTable& table = Table();
  const std::lock_guard lock(table.mutex);
  const auto [it, added] = table.names.try_emplace(type, name);
  if (added || it->second == name) return;
  LogF(LogLevel::Error,
       "component type \"%s\" is also registered as \"%.*s\": a type has one name\n",
       it->second.c_str(), static_cast<int>(name.size()), name.data());
  std::abort();
}

std::string_view RecordedComponentName(std::type_index type) {
  NameTable& table = Table();
  const std::lock_guard lock(table.mutex);
  const auto found = table.names.find(type);
  // The view stays valid after the lock is released because entries are not erased or changed.
  return found == table.names.end() ? std::string_view{} : std::string_view(found->second);
}

}  // namespace engine
