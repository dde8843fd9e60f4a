#include "game/services/CrossPromotion.h"

#include <algorithm>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/di/Container.h"
#include "engine/tween/TweenSystem.h"
#include "platform/browser/BrowserOpener.h"

namespace game {

namespace {

constexpr glm::vec4 kFlashStart{1, 1, 1, 0.6f};
constexpr glm::vec4 kFlashEnd{1, 1, 1, 0};
constexpr float kFlashSeconds = 1.0f;

}  // namespace

void CrossPromotion::Inject(engine::Container& container) {
  // The browser is optional: without a binding the videos still play and taps do nothing.
  browser_ = container.TryResolve<platform::BrowserOpener>();
}

void CrossPromotion::OnEnable() {
  ShowCP();
}

void CrossPromotion::ShowCP() {
  if (_cpList.empty()) {
    HideCP();
    return;
  }
  const CPInfo& entry = _cpList[static_cast<size_t>(_cpIdx) % _cpList.size()];
  _currentCP = entry;
  hasCurrent_ = true;
  if (engine::VideoPlayer* player = _videoPlayer.Get()) {
    player->SetClip(entry.clip);
    player->SetDirectAudioMute(0, true);
    player->Play();
    // A damaged clip leaves the tile without a picture, and the player with one line saying why.
    const std::string& error = player->Error();
    if (!error.empty() &&
        std::find(badClips_.begin(), badClips_.end(), entry.clip.file) == badClips_.end()) {
      badClips_.push_back(entry.clip.file);
      engine::Log(engine::LogLevel::Warning)
          << "cross promotion: " << error << " (the tile shows no clip)\n";
    }
  }
  // Never wrapped in practice; the guard only keeps the counter defined after 2^31 showings.
  _cpIdx = _cpIdx == std::numeric_limits<int32_t>::max() ? 0 : _cpIdx + 1;
  if (engine::RectTransform* rect = _playerRect.Get()) rect->GetObject().SetActive(true);
  if (engine::Image* screen = _screen.Get()) {
    screen->color = kFlashStart;
    // A showing in the middle of the previous flash starts the flash over.
    flash_.Kill();
    flash_ = engine::Tweens(*this).DoVec4([screen] { return screen->color; },
                                          [screen](glm::vec4 c) { screen->color = c; }, kFlashEnd,
                                          kFlashSeconds, screen);
  }
}

void CrossPromotion::HideCP() {
  if (engine::RectTransform* rect = _playerRect.Get()) rect->GetObject().SetActive(false);
}

void CrossPromotion::OnClickCP() {
  if (!hasCurrent_ || !browser_) return;
  browser_->Open(_currentCP.aos_downloadURL);
}

void CrossPromotion::OnClick(std::string_view method, std::string_view /*argument*/) {
  if (method == "OnClickCP") OnClickCP();
}

}  // namespace game
