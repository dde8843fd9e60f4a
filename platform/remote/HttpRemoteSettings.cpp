/*
 * Fetches a JSON object of settings over HTTP and keeps the values that match a schema of expected
 * keys and types. Fetch starts a request, OnResponse judges the answer and merges its values into
 * the held map, and Complete tells the handlers the result. An answer is applied whole or not at
 * all. The pending request id ties these steps together: while it is not 0, further fetches are
 * ignored, and the destructor cancels that request.
 */
#include "platform/remote/HttpRemoteSettings.h"

#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/net/UrlPolicy.h"

namespace platform {

namespace {

void Warn(const std::string& message) {
  engine::LogF(engine::LogLevel::Warning, "[remote-settings] %s\n", message.c_str());
}

// Numbers written with a fraction or exponent, such as 30.0, are parsed as floating point and give
// nullopt even when their value is whole.
std::optional<std::int32_t> AsInt32(const engine::Json& value) {
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  // Unsigned goes first because is_number_integer is true for unsigned values too, and reading
  // 18446744073709551615 as a signed 64-bit number would turn it into -1, which passes the range
  // check. Here 2147483648 is already refused, one above the largest int32.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(kMax)) return std::nullopt;
    return static_cast<std::int32_t>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < kMin || number > kMax) return std::nullopt;
    return static_cast<std::int32_t>(number);
  }
  return std::nullopt;
}

}  // namespace

// Nothing is coerced between the types: the text "30" for an Int32 key, or the number 30 for a
// String key, gives nullopt.
std::optional<HttpRemoteSettings::Value> HttpRemoteSettings::Convert(const engine::Json& json,
                                                                     RemoteValueType type) {
  if (type == RemoteValueType::String) {
    if (!json.is_string()) return std::nullopt;
    return Value(json.get<std::string>());
  }
  std::optional<std::int32_t> number = AsInt32(json);
  if (!number) return std::nullopt;
  return Value(*number);
}

HttpRemoteSettings::HttpRemoteSettings(engine::HttpClient& http, const std::string& address,
                                       RemoteSchema schema, engine::HttpOptions options)
    : http_(http), schema_(std::move(schema)), options_(options) {
  // An empty address_ is the switched-off state that Fetch tests, so both early returns leave it
  // empty.
  if (address.empty()) return;
  engine::UrlCheck check = engine::CheckServerUrl(address);
  if (!check.allowed) {
    Warn("address refused: " + check.reason + "; remote settings are off");
    return;
  }
  address_ = address;
}

HttpRemoteSettings::~HttpRemoteSettings() {
  // The request's callback holds a bare pointer to this object, so it must not run once the object
  // is gone.
  if (pending_ != 0) http_.Cancel(pending_);
}

engine::HttpOptions HttpRemoteSettings::DefaultOptions() {
  engine::HttpOptions options;
  options.connectTimeout = std::chrono::seconds(5);
  options.totalTimeout = std::chrono::seconds(15);
  options.lowSpeedBytesPerSecond = 16;
  options.lowSpeedTime = std::chrono::seconds(10);
  options.maxBodyBytes = 64 * 1024;
  return options;
}

void HttpRemoteSettings::AddCompletionHandler(CompletionHandler handler) {
  handlers_.push_back(std::move(handler));
}

bool HttpRemoteSettings::HasKey(const std::string& key) const {
  return values_.count(key) > 0;
}

std::string HttpRemoteSettings::GetString(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return {};
  const auto* text = std::get_if<std::string>(&it->second);
  return text ? *text : std::string();
}

std::int32_t HttpRemoteSettings::GetInt(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return 0;
  const auto* number = std::get_if<std::int32_t>(&it->second);
  return number ? *number : 0;
}

void HttpRemoteSettings::Fetch() {
  if (address_.empty() || pending_ != 0) return;
  // This relies on the callback running later, from the client's Poll(): run inside Get, it would
  // clear pending_ first, and the assignment would then block every later Fetch.
  pending_ = http_.Get(
      address_, [this](const engine::HttpResponse& response) { OnResponse(response); }, options_);
}

void HttpRemoteSettings::OnResponse(const engine::HttpResponse& response) {
  // Cleared before any handler runs, so that a handler may call Fetch() again from its completion;
  // otherwise that call would be ignored.
  pending_ = 0;
  if (!response.transportOk) {
    Warn("fetch failed (" + response.error + "); settings unchanged");
    Complete(false, false, 0);
    return;
  }
  const int status = static_cast<int>(response.status);
  if (status != 200) {
    if (status != 304) Warn("server answered " + std::to_string(status) + "; settings unchanged");
    Complete(false, false, status);
    return;
  }

  // Through the data files' parser: an answer nested past its depth limit is refused whole. A
  // key written twice is taken as its last value, as servers' JSON is commonly read.
  const engine::LoadResult<engine::Json> parsed =
      engine::ParseJson(response.body, "answer", engine::JsonDuplicateKeys::LastWins);
  if (!parsed || !parsed->is_object()) {
    Warn("answer is not a JSON object; settings unchanged");
    Complete(false, false, kBadBodyResponse);
    return;
  }
  // Values gather here first, so a bad one leaves values_ untouched. If "UserKey" is good text but
  // "InterstitialInterval" is "soon", neither is applied.
  std::map<std::string, Value> received;
  for (const auto& [key, type] : schema_) {
    auto it = parsed->find(key);
    // A key the server leaves out is no fault; its held value, if there is one, stays.
    if (it == parsed->end()) continue;
    std::optional<Value> value = Convert(*it, type);
    if (!value) {
      Warn("\"" + key + "\" is not " +
           (type == RemoteValueType::String ? "a string" : "a 32-bit whole number") +
           "; settings unchanged");
      Complete(false, false, kBadBodyResponse);
      return;
    }
    received.emplace(key, std::move(*value));
  }

  bool changed = false;
  for (auto& [key, value] : received) {
    auto it = values_.find(key);
    // Only a new key or a different value counts as a change: with 30 held, receiving 30 leaves
    // the flag false and receiving 45 sets it.
    if (it != values_.end() && it->second == value) continue;
    values_[key] = std::move(value);
    changed = true;
  }
  Complete(true, changed, 200);
}

void HttpRemoteSettings::Complete(bool updated, bool changed, int code) {
  // By index and by copy: a handler may register another handler, which waits for the next fetch.
  const std::size_t count = handlers_.size();
  for (std::size_t i = 0; i < count; ++i) {
    // Registering a handler can make the vector reallocate, which would destroy the stored
    // function while it is still running; the copy outlives that.
    CompletionHandler handler = handlers_[i];
    handler(updated, changed, code);
  }
}

}  // namespace platform
