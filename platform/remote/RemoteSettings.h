// The remote-settings service: values a server can override (the user key, the advert interval),
// fetched in the background and announced to handlers on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

class RemoteSettings {
 public:
  // serverResponse is the HTTP status of the fetch, or 0 when no answer came (no connection,
  // time-out); only a 200 applies values.
  using CompletionHandler =
      std::function<void(bool wasUpdatedFromServer, bool settingsChanged, int serverResponse)>;

  virtual ~RemoteSettings() = default;

  // Handlers run in registration order after every finished fetch; they are never removed.
  virtual void AddCompletionHandler(CompletionHandler handler) = 0;
  virtual bool HasKey(const std::string& key) const = 0;
  // "" / 0 when the key is absent or of the other type.
  virtual std::string GetString(const std::string& key) const = 0;
  virtual std::int32_t GetInt(const std::string& key) const = 0;
  // Starts a fetch; the completion follows later, from the main loop.
  virtual void Fetch() = 0;
};

}  // namespace platform
