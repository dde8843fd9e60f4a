#include "game/services/CPInfo.h"

#include "engine/assets/FieldReader.h"
#include "engine/core/Json.h"
#include "platform/browser/BrowserOpener.h"

namespace game {

namespace {

void LoadEntry(engine::FieldReader& r, CPInfo& info, const std::filesystem::path& folder) {
  std::string clip;
  r.Require("clip", clip);
  r.Require("aos_downloadURL", info.aos_downloadURL);
  r.Read("ios_downloadURL", info.ios_downloadURL);
  r.Require("gameKey", info.gameKey);
  if (!r.Ok()) return;
  const std::filesystem::path relative(clip);
  bool inside = !clip.empty() && relative.is_relative();
  // Compares whole path parts: "a/../b.mp4" is refused even though it would stay inside, while
  // "a..b.mp4" passes.
  for (const auto& part : relative) inside = inside && part != "..";
  if (!r.Check(inside, "clip", "must be a path inside the list file's folder")) return;
  // With the list in "assets", "videos/a.mp4" becomes "assets/videos/a.mp4".
  info.clip.file = (folder / relative).lexically_normal().string();
  // Refused here rather than at the tap: a designer sees the mistake when the game starts.
  const platform::UrlVerdict verdict = platform::CheckBrowserUrl(info.aos_downloadURL);
  r.Check(verdict.allowed, "aos_downloadURL", verdict.reason);
}

}  // namespace

engine::LoadResult<std::vector<CPInfo>> LoadCPList(const std::filesystem::path& file) {
  auto document = engine::LoadJsonFile(file);
  if (!document) return document.Error();
  const std::filesystem::path folder = file.parent_path();
  engine::ReadContext context(file.string());
  engine::FieldReader r(context, "", "", *document);
  std::vector<CPInfo> entries;
  r.ReadList("entries", entries,
             [&folder](engine::FieldReader& f, CPInfo& info) { LoadEntry(f, info, folder); });
  // Emptiness is reported only when nothing failed before, so an earlier error is not followed by
  // a misleading second one.
  r.Check(!entries.empty() || context.Failed(), "entries", "needs at least one promoted game");
  r.Finish();
  if (context.Failed()) return *context.Error();
  return entries;
}

}  // namespace game
