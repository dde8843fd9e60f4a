// A small panel that advertises other games: each time it becomes enabled it plays the next
// promoted game's video in a fixed rotation, silently, with a short white flash over the
// picture; a tap opens that game's store page in the browser.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/video/VideoPlayer.h"
#include "game/services/CPInfo.h"

namespace platform {
class BrowserOpener;
}

namespace game {

class CrossPromotion : public engine::Component, public engine::ClickReceiver {
 public:
  // The browser is optional: without one a tap opens nothing.
  void Inject(engine::Container& container) override;

  // Designer-set (the list from the file named by "_cpListFile", see ServiceComponents.cpp).
  std::vector<CPInfo> _cpList;
  engine::Ref<engine::VideoPlayer> _videoPlayer;
  engine::Ref<engine::RectTransform> _playerRect;
  engine::Ref<engine::Image> _screen;

  // Shows the next promoted game. With an empty list the panel is hidden instead.
  void ShowCP();
  void HideCP();
  // Opens the Android store address of the entry on show; nothing before the first showing.
  void OnClickCP();
  // The panel's tap control binds "OnClickCP".
  void OnClick(std::string_view method, std::string_view argument) override;

  // The entry on show (nullptr before the first showing) and the rotation counter.
  const CPInfo* CurrentCP() const { return hasCurrent_ ? &_currentCP : nullptr; }
  int32_t CpIdx() const { return _cpIdx; }

 protected:
  void OnEnable() override;

 private:
  CPInfo _currentCP;
  int32_t _cpIdx = 0;
  bool hasCurrent_ = false;
  platform::BrowserOpener* browser_ = nullptr;  // optional: without one a tap opens nothing
  engine::Tween flash_;
  // Clips that could not be played, each told once: the rotation comes back to them.
  std::vector<std::string> badClips_;
};

}  // namespace game
