#include <filesystem>
#include <string>

#include "engine/assets/ComponentRegistry.h"
#include "engine/video/VideoPlayer.h"
#include "game/GameComponents.h"
#include "game/services/CPInfo.h"
#include "game/services/CrossPromotion.h"
#include "game/services/MaxMediation.h"
#include "game/services/ThirdPartyManager.h"

namespace game {

namespace {

// "_cpListFile" names the list of promoted games, relative to the folder of the file being read
// (the scene file), and inside it.
void ReadCPList(engine::FieldReader& r, CrossPromotion& c) {
  std::string name;
  if (!r.Read("_cpListFile", name)) return;
  const std::filesystem::path relative(name);
  bool inside = !name.empty() && relative.is_relative();
  for (const auto& part : relative) inside = inside && part != "..";
  if (!r.Check(inside, "_cpListFile", "must name a file beside the scene file")) return;
  const std::filesystem::path file =
      std::filesystem::path(r.Context().File()).parent_path() / relative;
  auto list = LoadCPList(file);
  if (!list) {
    r.Fail("_cpListFile", list.Error().message);
    return;
  }
  c._cpList = std::move(*list);
}

}  // namespace

void RegisterServiceComponents(engine::ComponentRegistry& registry) {
  registry.Register<ThirdPartyManager>("ThirdPartyManager");
  registry.Register<MaxMediation>("MaxMediation");
  registry.Register<CrossPromotion>("CrossPromotion",
                                    [](CrossPromotion& c, engine::FieldReader& r) {
                                      ReadCPList(r, c);
                                      r.ReadRef("_videoPlayer", c._videoPlayer);
                                      r.ReadRef("_playerRect", c._playerRect);
                                      r.ReadRef("_screen", c._screen);
                                    });
  // An engine component; registered here while the cross promotion is its only user.
  registry.Register<engine::VideoPlayer>(
      "VideoPlayer",
      [](engine::VideoPlayer& c, engine::FieldReader& r) { r.Read("isLooping", c.isLooping); });
}

}  // namespace game
