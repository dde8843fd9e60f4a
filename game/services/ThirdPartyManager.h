// The single front between the game and the outside services: starts the social SDK, prepares
// the three advert kinds as the stored stage grows, paces interstitials with a countdown that
// only the close of an advert restarts, turns a closed rewarded video into a stage skip, logs the
// game's analytics events, owns the sound and vibration switches (silencing the sound effects,
// gating the haptic pulses) and opens links in the browser. Main thread only; the screens and the
// state machine call it directly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/di/Required.h"
#include "engine/reactive/ReactiveProperty.h"
#include "engine/reactive/Subject.h"
#include "engine/reactive/Subscription.h"
#include "game/core/GameStates.h"
#include "platform/social/SocialSdk.h"

namespace platform {
class BrowserOpener;
}

namespace game {

class DataManager;
class GameManager;
class AudioHandler;
class MaxMediation;
class VibrationsHandler;

// The outside services are optional bindings: without the ad layer no advert is prepared or
// shown, without the social SDK no event leaves the game, without the haptics handler no pulse,
// without the sound effects nothing to silence, without a browser no link opens.
class ThirdPartyManager : public engine::Component {
 public:
  // The analytics names; defined here and nowhere else.
  struct FBLogConst {
    static constexpr std::string_view IS = "ads_is";
    static constexpr std::string_view RV = "ads_rv";
    static constexpr std::string_view CP = "cp";
    static constexpr std::string_view GameTry = "try";
    static constexpr std::string_view ClearStage = "clear";

    struct ParamKey {
      static constexpr std::string_view ID = "id";
      static constexpr std::string_view AD_COUNT = "ad_count";
      static constexpr std::string_view RV_COUNT = "rv_count";
      static constexpr std::string_view CP = "cp";
      static constexpr std::string_view STAGE = "stage";
      static constexpr std::string_view STAGE_NAME = "stage_name";
    };
  };

  std::string_view TypeName() const override { return "ThirdPartyManager"; }
  void Inject(engine::Container& container) override;

  // True while the player has switched sound / vibration off. Screens flip them; each change is
  // stored, and reaches the sound effects, before the flip returns.
  engine::ReactiveBool soundDisabled{false};
  engine::ReactiveBool hapticDisabled{false};

  // Heard when a rewarded video that TryShowReward put up failed to display: no skip follows,
  // and a screen that waited for the close may take presses again.
  engine::Subject<engine::Unit> rewardVideoFailedSubject;

  // Shows an interstitial once the countdown has run out (<= 0) and one is ready. True: the
  // advert is on screen and InGameNext follows when it closes (or, should it fail to display,
  // at once).
  bool TryShowInterstial();
  // Shows a rewarded video if one is ready; its close skips the stage.
  bool TryShowReward();
  // Whether a rewarded video is ready and none is on screen: a screen offers the skip only then.
  bool IsRewardReady() const;
  // From the ad layer: an interstitial was closed / a rewarded video was closed.
  void OnInterstitialShown();
  void OnRewardVideoShown();
  // From the ad layer: an advert reported shown could not be displayed.
  void OnInterstitialFailedToDisplay();
  void OnRewardVideoFailedToDisplay();

  void FBGameTryLog(int32_t stage);
  void FBClearStageLog(int32_t stage);
  void FBShowInterstitialLog(int32_t stage);
  void FBShowRvSkipLog(int32_t stage);
  void FBCpClickLog(std::string_view gameKey);

  // Only http and https addresses are opened; the frame never waits for the browser.
  void OpenSocialURL(std::string_view url);
  void ShowRateUs() {}

  // Haptic triggers, dropped while vibration is switched off.
  void TriggerLightImpact();
  void TriggerMediumImpact();
  void TriggerHeavyImpact();
  void TriggerSuccess();
  void TriggerFailure();
  void TriggerDefault();
  void TriggerSelection();
  void TriggerWarning();

  // Seconds left before an interstitial may be shown; negative once run out.
  float RemainedIsTime() const { return _remainedIsTime; }

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;

 private:
  void ResetIsTimer();
  void InitCallback();
  void OnHideGame(bool isGameShown);
  void OnGameStateChange(GameStates state);
  void LogEvent(std::string_view name, platform::AppEventParameters parameters);
  bool HapticAllowed() const;

  engine::Required<DataManager> _dataManager;
  engine::Required<GameManager> _gameManager;
  // Optional, checked at each use: without the haptics handler no pulse is played, without the
  // sound handler the sound switch has nothing to silence, without the ad layer no advert is
  // asked for, without the social SDK no event is logged, without a browser no address is opened.
  VibrationsHandler* _vibrationsHandler = nullptr;
  AudioHandler* audioHandler_ = nullptr;
  MaxMediation* _maxMediation = nullptr;
  platform::SocialSdk* social_ = nullptr;
  platform::BrowserOpener* browser_ = nullptr;
  float _remainedIsTime = 30.0f;

  // An advert put up by TryShowInterstial / TryShowReward and not yet closed or failed.
  bool interstitialOnScreen_ = false;
  bool rewardOnScreen_ = false;
  engine::Subscription stateSubscription_;
  engine::Subscription hapticSubscription_;
  engine::Subscription soundSubscription_;
};

}  // namespace game
