/*
 * Loads the advert settings from JSON over the values the caller already holds. Fields are read
 * and checked into a working copy, and faults gather in one shared context. House advert paths are
 * joined to the settings file's folder on the way. The caller's config is assigned only at the
 * end, once the context holds no fault.
 */
#include "platform/ads/DesktopAdSettings.h"

#include <cmath>

#include "engine/assets/FieldReader.h"
#include "engine/core/Json.h"

namespace platform {

namespace {

// A path in the file is relative to the file's folder; it must stay inside it, so that a data
// file cannot point the window at any file of the machine.
bool ResolveInside(engine::FieldReader& r, const char* key, const std::filesystem::path& folder,
                   std::string& path) {
  // An advert may name just a picture or just a clip; joining the missing one would turn it into
  // the folder's own path, no longer empty.
  if (path.empty()) return true;
  const std::filesystem::path relative(path);
  if (relative.is_absolute()) return r.Fail(key, "must be relative to the settings file's folder");
  // A ".." part is refused wherever it stands, even in "videos/../a.png", which would still end
  // inside the folder.
  for (const auto& part : relative)
    if (part == "..") return r.Fail(key, "must not leave the settings file's folder");
  path = (folder / relative).lexically_normal().string();
  return true;
}

}  // namespace

engine::LoadResult<void> LoadDesktopAdSettings(const std::filesystem::path& file,
                                               DesktopAdSdkConfig& config) {
  auto document = engine::LoadJsonFile(file);
  if (!document) return document.Error();
  const std::filesystem::path folder = file.parent_path();
  DesktopAdSdkConfig read = config;
  engine::ReadContext context(file.string());
  engine::FieldReader r(context, "", "", *document);
  // The comparison alone turns away NaN but would let infinity through, hence isfinite.
  if (r.Read("countdown", read.countdown))
    r.Check(std::isfinite(read.countdown) && read.countdown >= 0, "countdown",
            "must be a number of seconds, 0 or more");
  r.ReadRecord("reward", read.reward, [](engine::FieldReader& f, AdReward& reward) {
    f.Require("label", reward.label);
    f.Require("amount", reward.amount);
    f.Check(reward.amount >= 0, "amount", "must not be negative");
  });
  // The banner's sizes are flat fields of the config, so the working copy itself is passed as the
  // record.
  r.ReadRecord("banner", read, [](engine::FieldReader& f, DesktopAdSdkConfig& c) {
    f.Require("width", c.bannerWidth);
    f.Require("height", c.bannerHeight);
    f.Check(c.bannerWidth > 0 && c.bannerHeight > 0, "width", "the size must be positive");
  });
  r.ReadList("houseAds", read.houseAds, [&folder](engine::FieldReader& f, HouseAd& ad) {
    f.Read("picture", ad.picture);
    f.Read("clip", ad.clip);
    f.Check(!ad.picture.empty() || !ad.clip.empty(), "picture",
            "a house advert needs a picture or a clip");
    ResolveInside(f, "picture", folder, ad.picture);
    ResolveInside(f, "clip", folder, ad.clip);
  });
  r.Finish();
  if (context.Failed()) return *context.Error();
  config = std::move(read);
  return {};
}

}  // namespace platform
