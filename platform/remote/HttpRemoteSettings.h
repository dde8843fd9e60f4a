// The desktop remote-settings service: GETs a JSON object of settings from a configured address
// through the engine's HTTP client, and checks it against the expected keys and types.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/net/HttpClient.h"
#include "platform/remote/RemoteSettings.h"

namespace platform {

enum class RemoteValueType { String, Int32 };
// The expected keys and their types, e.g. {{"UserKey", String}, {"InterstitialInterval", Int32}}.
using RemoteSchema = std::map<std::string, RemoteValueType>;

// The body must be a JSON object; each schema key it holds must have the schema's type (an
// Int32 a whole number in 32-bit range). Keys outside the schema are ignored. A good 200
// replaces the held values of the keys it holds and keeps the others. Anything else applies
// nothing: a non-200 status is passed on as it is, a 200 with a bad body is reported as
// kBadBodyResponse, no answer at all as 0; each of those but 304 prints one warning line.
//
// Completion runs from HttpClient::Poll(), so the frame loop must poll the client. A Fetch()
// while one is under way is ignored. The client must outlive this object.
class HttpRemoteSettings : public RemoteSettings {
 public:
  static constexpr int kBadBodyResponse = 422;

  // An empty address means none: Fetch() does nothing. An address refused by the server-address
  // check is reported once and treated as none.
  HttpRemoteSettings(engine::HttpClient& http, const std::string& address, RemoteSchema schema,
                     engine::HttpOptions options = DefaultOptions());
  HttpRemoteSettings(const HttpRemoteSettings&) = delete;
  HttpRemoteSettings& operator=(const HttpRemoteSettings&) = delete;
  ~HttpRemoteSettings() override;

  void AddCompletionHandler(CompletionHandler handler) override;
  bool HasKey(const std::string& key) const override;
  std::string GetString(const std::string& key) const override;
  std::int32_t GetInt(const std::string& key) const override;
  void Fetch() override;

  bool HasAddress() const { return !address_.empty(); }
  static engine::HttpOptions DefaultOptions();

 private:
  using Value = std::variant<std::string, std::int32_t>;

  static std::optional<Value> Convert(const nlohmann::ordered_json& json, RemoteValueType type);
  void OnResponse(const engine::HttpResponse& response);
  void Complete(bool updated, bool changed, int code);

  engine::HttpClient& http_;
  std::string address_;
  RemoteSchema schema_;
  engine::HttpOptions options_;
  std::map<std::string, Value> values_;
  std::vector<CompletionHandler> handlers_;
  engine::HttpRequestId pending_ = 0;
};

}  // namespace platform
