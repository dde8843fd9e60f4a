// The read-only front of the game-wide designer settings: the control factors, the default
// advert interval and the stage colour pairs.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/di/Container.h"
#include "engine/di/Required.h"
#include "game/core/ColorPair.h"

namespace game {

class GameSettings : public engine::Injectable {
 public:
  struct Settings {
    float swipeDelta = 1.0f;
    float screenDelta = 10.0f;
    // How far above the finger on screen a release aims from once the finger has been held, as a
    // share of the screen's width (the same on a phone of any pixel density), so that the finger
    // never hides what it aims at; a finger just down aims from under itself, and the aim rises
    // to this after aimRiseDelay seconds held, over aimRiseSeconds.
    float aimAboveFinger = 0.0f;
    float aimRiseDelay = 0.0f;
    float aimRiseSeconds = 0.0f;
    int32_t interstitialInterval = 30;
    std::vector<ColorPair> colorPairs;
  };

  // The one rule for an interstitial interval (seconds), whoever gives it: the designer's
  // settings file or the remote settings. What is wrong with `seconds`, or nothing.
  static std::optional<std::string_view> InterstitialIntervalFault(int32_t seconds) {
    if (seconds < 0) return "must not be negative";
    return std::nullopt;
  }

  void Inject(engine::Container& container) override;

  float SwipeDelta() const { return _settings->swipeDelta; }
  float ScreenDelta() const { return _settings->screenDelta; }
  float AimAboveFinger() const { return _settings->aimAboveFinger; }
  float AimRiseDelay() const { return _settings->aimRiseDelay; }
  float AimRiseSeconds() const { return _settings->aimRiseSeconds; }
  int32_t InterstitialInterval() const { return _settings->interstitialInterval; }
  // The pair for a stage number, in rotation through the list. The settings must hold at least
  // one pair: an empty list is a fault of the data.
  const ColorPair& GetColorPair(int idx) const;

 private:
  engine::Required<const Settings> _settings;
};

}  // namespace game
