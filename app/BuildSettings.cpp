/*
 * Turns one or two JSON files into a checked BuildSettings. The base object is read first, an
 * overlay is merged into it, and the merged object goes through one reader that knows the file
 * name and writes to the caller's error string. An absent key leaves its field alone, so the
 * defaults come from the struct. The error string doubles as the sign of success, so it must come
 * in empty. After a failure the output may be partly filled and should not be used.
 */
#include "app/BuildSettings.h"

#include <optional>
#include <sstream>

#include "engine/core/Json.h"
#include "engine/net/UrlPolicy.h"

namespace app {

namespace {

using json = engine::Json;

// Far above any real settings file; a stray large file is refused unread.
constexpr size_t kMaxSettingsBytes = size_t{1} << 20;

// `out` is replaced only on success; a failure leaves it alone and puts the reason in `error`.
bool ReadJsonObject(const std::filesystem::path& file, json& out, std::string& error) {
  engine::LoadResult<json> loaded = engine::LoadJsonFile(file, kMaxSettingsBytes);
  if (!loaded) {
    error = loaded.Error().message;
    return false;
  }
  // Valid JSON can also be a list or a bare number, which has no keys to merge or look up.
  if (!loaded->is_object()) {
    error = file.generic_string() + ": expected a JSON object of settings, got " +
            engine::JsonExcerpt(*loaded);
    return false;
  }
  out = std::move(*loaded);
  return true;
}

// Overlays `patch` on `base` key by key; nested objects merge, every other value replaces.
void Overlay(json& base, const json& patch) {
  // With base {"ads": {"fillRate": 1, "closeAfter": 3}} and patch {"ads": {"fillRate": 0.5}}, the
  // result has fillRate 0.5 and still closeAfter 3. A null in the patch replaces too; it does not
  // remove the key.
  for (const auto& [key, value] : patch.items()) {
    // The contains test comes first because indexing a missing key would insert it as null.
    if (value.is_object() && base.contains(key) && base[key].is_object()) {
      Overlay(base[key], value);
    } else {
      base[key] = value;
    }
  }
}

// The typed reads check the type before they write, so a value of the wrong type leaves the output
// field as it was. Reading goes on after a fault.
class Reader {
 public:
  Reader(const std::string& file, std::string& error) : file_(file), error_(error) {}

  void String(const json& object, const char* key, std::string& out, const std::string& path = "") {
    if (!object.contains(key)) return;
    if (!object[key].is_string()) return Fail(path + key, "expected a string");
    out = object[key].get<std::string>();
  }
  void Number(const json& object, const char* key, double& out, double min, double max,
              const std::string& path) {
    if (!object.contains(key)) return;
    const json& value = object[key];
    if (!value.is_number()) return Fail(path + key, "expected a number");
    const double number = value.get<double>();
    // Both ends are allowed: a fillRate of 0 or 1 passes, while 1.2 fails with "ads.fillRate: must
    // be between 0 and 1".
    if (number < min || number > max) {
      std::ostringstream range;
      range << "must be between " << min << " and " << max;
      return Fail(path + key, range.str());
    }
    out = number;
  }
  void Shadows(const json& object, const char* key, engine::ShadowKind& out) {
    if (!object.contains(key)) return;
    const json& value = object[key];
    std::optional<engine::ShadowKind> kind;
    // `kind` stays empty for a value that is no string as well as for an unknown name, so one
    // message serves both.
    if (value.is_string()) kind = engine::ShadowKindNamed(value.get<std::string>());
    if (!kind)
      return Fail(key, "expected \"map\", \"blob\" or \"off\", got " + engine::JsonExcerpt(value));
    out = *kind;
  }
  // A server address: `check` says whether it is usable; empty means none and is fine.
  void Address(const json& object, const char* key, std::string& out,
               engine::UrlCheck (*check)(std::string_view)) {
    String(object, key, out);
    // After an earlier fault the check is skipped, as its message would be dropped anyway.
    if (!Ok() || out.empty()) return;
    if (const engine::UrlCheck result = check(out); !result.allowed) Fail(key, result.reason);
  }
  void Known(const json& object, std::initializer_list<const char*> keys, const std::string& path) {
    for (const auto& [key, value] : object.items()) {
      bool known = false;
      for (const char* k : keys) known = known || key == k;
      if (!known) Fail(path + key, "unknown setting");
    }
  }
  bool Ok() const { return error_.empty(); }

 private:
  void Fail(const std::string& key, const std::string& what) {
    // The first fault stays, so the order of the reads decides which one is reported: an unknown
    // top-level key comes before a wrong value.
    if (!error_.empty()) return;
    error_ = file_ + ": " + key + ": " + what;
    // A key is the file's own text: a line break in it must not break the one line.
    for (char& c : error_)
      if (c == '\n' || c == '\r') c = ' ';
  }
  std::string file_;
  std::string& error_;
};

}  // namespace

bool LoadBuildSettings(const std::filesystem::path& baseFile,
                       const std::filesystem::path& overlayFile, BuildSettings& out,
                       std::string& error) {
  json settings;
  if (!ReadJsonObject(baseFile, settings, error)) return false;
  std::string file = baseFile.generic_string();
  if (!overlayFile.empty()) {
    json overlay;
    if (!ReadJsonObject(overlayFile, overlay, error)) return false;
    Overlay(settings, overlay);
    file = overlayFile.generic_string();  // a fault found now most likely came with the overlay
  }

  Reader read(file, error);
  // A misspelt name would otherwise pass in silence and leave the default in force. A new setting
  // must be added to this list as well as read below.
  read.Known(
      settings,
      {"remoteSettingsUrl", "reportingServer", "packageName", "adSdkKey", "interstitialAdUnitId",
       "rewardAdUnitId", "bannerAdUnitId", "ads", "social", "shadows"},
      "");
  read.Address(settings, "remoteSettingsUrl", out.remoteSettingsUrl, engine::CheckServerUrl);
  // Only an origin: the report's path is appended to it.
  read.Address(settings, "reportingServer", out.reportingServer, engine::CheckServerOrigin);
  read.String(settings, "packageName", out.packageName);
  read.String(settings, "adSdkKey", out.adSdkKey);
  read.String(settings, "interstitialAdUnitId", out.interstitialAdUnitId);
  read.String(settings, "rewardAdUnitId", out.rewardAdUnitId);
  read.String(settings, "bannerAdUnitId", out.bannerAdUnitId);
  read.Shadows(settings, "shadows", out.shadows);
  if (settings.contains("ads")) {
    const json& ads = settings["ads"];
    if (!ads.is_object()) {
      error = file + ": ads: expected an object";
      return false;
    }
    read.Known(ads, {"initDelay", "loadLatency", "fillRate", "displayFailureRate", "closeAfter"},
               "ads.");
    read.Number(ads, "initDelay", out.ads.initDelay, 0, 3600, "ads.");
    read.Number(ads, "loadLatency", out.ads.loadLatency, 0, 3600, "ads.");
    read.Number(ads, "fillRate", out.ads.fillRate, 0, 1, "ads.");
    read.Number(ads, "displayFailureRate", out.ads.displayFailureRate, 0, 1, "ads.");
    read.Number(ads, "closeAfter", out.ads.closeAfter, 0, 3600, "ads.");
  }
  if (settings.contains("social")) {
    const json& social = settings["social"];
    if (!social.is_object()) {
      error = file + ": social: expected an object";
      return false;
    }
    read.Known(social, {"initDelay", "deferredAppLink"}, "social.");
    read.Number(social, "initDelay", out.social.initDelay, 0, 3600, "social.");
    read.String(social, "deferredAppLink", out.social.deferredAppLink, "social.");
  }
  return read.Ok();
}

}  // namespace app
