/*
 * Tests each received integer against its key's rule and remembers the last number refused, so
 * that reading the same setting again does not repeat the warning.
 */
#include "game/services/CheckedRemoteSettings.h"

#include "engine/core/Log.h"
#include "game/core/GameSettings.h"

namespace game {

std::optional<std::string_view> CheckedRemoteSettings::FaultOf(std::string_view key,
                                                               std::int32_t value) {
  if (key == "InterstitialInterval") return GameSettings::InterstitialIntervalFault(value);
  return std::nullopt;
}

bool CheckedRemoteSettings::Refused(const std::string& key) const {
  if (!received_.HasKey(key)) return false;
  const std::int32_t value = received_.GetInt(key);
  const std::optional<std::string_view> fault = FaultOf(key, value);
  if (!fault) return false;
  // One number is remembered per key: 5 refused twice logs once, and a later refused 7 logs again.
  if (const auto told = told_.find(key); told == told_.end() || told->second != value) {
    told_[key] = value;
    engine::Log(engine::LogLevel::Warning)
        << "[remote-settings] \"" << key << "\" " << value << " refused: " << *fault
        << "; the game keeps the value it had";
  }
  return true;
}

}  // namespace game
