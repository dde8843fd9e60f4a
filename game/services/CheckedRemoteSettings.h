// The remote settings as the game reads them: a value the server sends is held to the rule the
// designer's value of the same setting is held to when the settings file is read, and one that
// breaks it is refused as if the server had not sent it, so that whatever the game had before
// (the designer's value, or an earlier server's) stays. Each refused value is logged once, on one
// line. Main thread only, like the service it wraps, which must outlive it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/remote/RemoteSettings.h"

namespace game {

class CheckedRemoteSettings final : public platform::RemoteSettings {
 public:
  explicit CheckedRemoteSettings(platform::RemoteSettings& received) : received_(received) {}

  void AddCompletionHandler(CompletionHandler handler) override {
    received_.AddCompletionHandler(std::move(handler));
  }
  bool HasKey(const std::string& key) const override {
    return received_.HasKey(key) && !Refused(key);
  }
  std::string GetString(const std::string& key) const override {
    return Refused(key) ? std::string() : received_.GetString(key);
  }
  std::int32_t GetInt(const std::string& key) const override {
    return Refused(key) ? 0 : received_.GetInt(key);
  }
  void Fetch() override { received_.Fetch(); }

  // What is wrong with the whole number the server sent for `key`, or nothing (also for a key
  // no rule covers).
  static std::optional<std::string_view> FaultOf(std::string_view key, std::int32_t value);

 private:
  // Whether the value held for `key` breaks its rule; logs it the first time it is seen.
  bool Refused(const std::string& key) const;

  platform::RemoteSettings& received_;
  // The value last refused (and logged) for each key.
  mutable std::map<std::string, std::int32_t, std::less<>> told_;
};

}  // namespace game
