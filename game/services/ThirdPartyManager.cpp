/*
 * Joins the game's states to the adverts, analytics, player switches and browser. Inject binds the
 * services, OnCreate starts the social SDK and listens to the game states, and OnStart restores
 * the saved switches and starts the countdown that OnUpdate runs down. Putting up an advert sets
 * an on-screen flag; the ad layer later reports a close or a failure, which clears the flag and
 * emits the signal the waiting screen or state machine goes on from. A close also restarts the
 * countdown and logs an event with a stored count.
 */
#include "game/services/ThirdPartyManager.h"

#include <string>
#include <utility>

#include "engine/core/Handle.h"
#include "engine/core/Scene.h"
#include "engine/di/Container.h"
#include "game/feedback/AudioHandler.h"
#include "game/feedback/VibrationsHandler.h"
#include "game/hub/DataManager.h"
#include "game/hub/GameManager.h"
#include "game/services/MaxMediation.h"
#include "platform/browser/BrowserOpener.h"

namespace game {

void ThirdPartyManager::Inject(engine::Container& container) {
  _vibrationsHandler = container.TryResolve<VibrationsHandler>();
  audioHandler_ = container.TryResolve<AudioHandler>();
  _dataManager.Resolve(container);
  _maxMediation = container.TryResolve<MaxMediation>();
  _gameManager.Resolve(container);
  social_ = container.TryResolve<platform::SocialSdk>();
  browser_ = container.TryResolve<platform::BrowserOpener>();
}

void ThirdPartyManager::OnCreate() {
  if (social_) {
    // An SDK that is already running gets no second start, only the activation; otherwise the
    // activation waits for InitCallback.
    if (social_->IsInitialized()) {
      social_->ActivateApp();
    } else {
      // The SDK keeps its callbacks beyond the scene: late ones find the hub gone and do nothing.
      engine::Ref<ThirdPartyManager> self(this);
      social_->InitWithVisibility(
          [self] {
            if (ThirdPartyManager* hub = self.Get()) hub->InitCallback();
          },
          [self](bool isGameShown) {
            if (ThirdPartyManager* hub = self.Get()) hub->OnHideGame(isGameShown);
          });
    }
  }
  stateSubscription_ = _gameManager->gameStateSubject.Subscribe(
      [this](GameStates state) { OnGameStateChange(state); });
}

void ThirdPartyManager::InitCallback() {
  // The callback alone does not count as success: the activation follows only if the SDK says it
  // is initialized.
  if (social_ && social_->IsInitialized()) social_->ActivateApp();
}

void ThirdPartyManager::OnHideGame(bool isGameShown) {
  // Scale 0 stops the scene's clock while the game is hidden and 1 lets it run again. The scale in
  // force before is not remembered, so 1 is what the game returns to.
  GetScene().GetClock().SetTimeScale(isGameShown ? 1.0f : 0.0f);
}

void ThirdPartyManager::OnStart() {
  // The saved values go in before the subscriptions are made. The other way round, the first
  // notification would carry the default false and overwrite the player's stored choice.
  hapticDisabled.Set(_dataManager->DisabledHaptic());
  soundDisabled.Set(_dataManager->DisabledSound());
  // Each subscription hears the current value at once, so both switches are stored here and
  // the sound effects start as the player left them.
  hapticSubscription_ =
      hapticDisabled.Subscribe([this](bool value) { _dataManager->DisabledHaptic(value); });
  soundSubscription_ = soundDisabled.Subscribe([this](bool value) {
    _dataManager->DisabledSound(value);
    if (audioHandler_) audioHandler_->SetSoundDisabled(value);
  });
  ResetIsTimer();
}

void ThirdPartyManager::OnUpdate() {
  // Runs on below zero without a floor; TryShowInterstial only asks whether time is left.
  _remainedIsTime -= GetScene().Time().deltaTime;
}

void ThirdPartyManager::ResetIsTimer() {
  // The interval is read anew at each restart, so a changed one counts from the next restart and
  // leaves the running countdown alone.
  _remainedIsTime = static_cast<float>(_dataManager->InterstitialInterval());
}

// The adverts are prepared in steps as the stage grows: stage 0 requests the interstitial, stage 1
// adds the rewarded video and stage 2 adds the banner. At stage 1, for example, the first two are
// requested and the method returns before the banner. The ad layer's flags keep later visits to
// these states from repeating a request, and a negative stage prepares nothing.
void ThirdPartyManager::OnGameStateChange(GameStates state) {
  if (state != GameStates::Lobby && state != GameStates::InGameNext) return;
  const int32_t stage = _gameManager->CurrentStage();
  if (stage < 0 || !_maxMediation) return;
  if (!_maxMediation->InterstialLoaded()) _maxMediation->LoadInterstitial();
  if (stage < 1) return;
  if (!_maxMediation->RvLoaded()) _maxMediation->LoadRewardedAd();
  if (stage < 2) return;
  if (!_maxMediation->BannerShown()) {
    _maxMediation->CreateBanner();
    _maxMediation->ShowBanner();
  }
}

bool ThirdPartyManager::TryShowInterstial() {
  // With 0.5 s left the ad layer is not even asked; at exactly 0 it is. On false no close will
  // follow, so the caller has to go on by itself.
  if (_remainedIsTime > 0) return false;
  if (!_maxMediation || !_maxMediation->ShowInterstitial()) return false;
  interstitialOnScreen_ = true;
  return true;
}

bool ThirdPartyManager::TryShowReward() {
  if (!_maxMediation || !_maxMediation->ShowRewardAds()) return false;
  rewardOnScreen_ = true;
  return true;
}

bool ThirdPartyManager::IsRewardReady() const {
  return _maxMediation && !rewardOnScreen_ && _maxMediation->RewardedAdReady();
}

void ThirdPartyManager::OnInterstitialShown() {
  interstitialOnScreen_ = false;
  // Restarted before the state is emitted, so a listener that reacts to InGameNext already finds
  // the full interval ahead.
  ResetIsTimer();
  _gameManager->gameStateSubject.Emit(GameStates::InGameNext);
  FBShowInterstitialLog(_gameManager->CurrentStage());
}

void ThirdPartyManager::OnRewardVideoShown() {
  rewardOnScreen_ = false;
  ResetIsTimer();
  // Logged before the stage moves on, so the event names the stage that was skipped: a close at
  // stage 4 logs 4 and then stores 5.
  FBShowRvSkipLog(_gameManager->CurrentStage());
  _gameManager->CurrentStage(_gameManager->CurrentStage() + 1);
  // Emitted after the new stage is stored, because OnGameStateChange reads it: a skip from stage 1
  // to 2 prepares the banner on this very emit.
  _gameManager->gameStateSubject.Emit(GameStates::Lobby);
}

// The result screen handed the way on to the advert's close, which will not come: the game goes
// on to the next stage as if no advert had been due. The countdown stays run out, so the next
// result tries again; no close means no "ads_is".
void ThirdPartyManager::OnInterstitialFailedToDisplay() {
  // A failure with no advert of ours on screen is ignored; otherwise InGameNext would move the
  // game on out of turn.
  if (!interstitialOnScreen_) return;
  interstitialOnScreen_ = false;
  _gameManager->gameStateSubject.Emit(GameStates::InGameNext);
}

// No skip is granted; the screen that asked may be used again.
void ThirdPartyManager::OnRewardVideoFailedToDisplay() {
  if (!rewardOnScreen_) return;
  rewardOnScreen_ = false;
  rewardVideoFailedSubject.Emit(engine::Unit{});
}

void ThirdPartyManager::FBGameTryLog(int32_t stage) {
  LogEvent(FBLogConst::GameTry,
           {{std::string(FBLogConst::ParamKey::ID), _dataManager->UserKey()},
            {std::string(FBLogConst::ParamKey::STAGE), std::to_string(stage)}});
}

void ThirdPartyManager::FBClearStageLog(int32_t stage) {
  LogEvent(FBLogConst::ClearStage,
           {{std::string(FBLogConst::ParamKey::ID), _dataManager->UserKey()},
            {std::string(FBLogConst::ParamKey::STAGE), std::to_string(stage)}});
}

void ThirdPartyManager::FBShowInterstitialLog(int32_t stage) {
  // The count is raised and stored first, so the event includes the advert just closed: a stored 4
  // is sent as 5.
  _dataManager->ISShowCount(_dataManager->ISShowCount() + 1);
  LogEvent(FBLogConst::IS, {{std::string(FBLogConst::ParamKey::ID), _dataManager->UserKey()},
                            {std::string(FBLogConst::ParamKey::AD_COUNT),
                             std::to_string(_dataManager->ISShowCount())},
                            {std::string(FBLogConst::ParamKey::STAGE), std::to_string(stage)}});
}

void ThirdPartyManager::FBShowRvSkipLog(int32_t stage) {
  _dataManager->RVShowCount(_dataManager->RVShowCount() + 1);
  LogEvent(FBLogConst::RV, {{std::string(FBLogConst::ParamKey::ID), _dataManager->UserKey()},
                            {std::string(FBLogConst::ParamKey::RV_COUNT),
                             std::to_string(_dataManager->RVShowCount())},
                            {std::string(FBLogConst::ParamKey::STAGE), std::to_string(stage)}});
}

void ThirdPartyManager::FBCpClickLog(std::string_view gameKey) {
  LogEvent(FBLogConst::CP, {{std::string(FBLogConst::ParamKey::CP), std::string(gameKey)}});
}

void ThirdPartyManager::LogEvent(std::string_view name, platform::AppEventParameters parameters) {
  // All events leave through here. Without a social SDK the event is dropped, but the counts its
  // callers raised stay raised.
  if (social_) social_->LogAppEvent(name, std::nullopt, parameters);
}

void ThirdPartyManager::OpenSocialURL(std::string_view url) {
  if (browser_) browser_->Open(url);
}

// Asked at every pulse, so a flipped switch holds from the next one. The triggers below use the
// handler without a test of their own and rely on this being true only when it exists.
bool ThirdPartyManager::HapticAllowed() const {
  return !hapticDisabled.Value() && _vibrationsHandler;
}

void ThirdPartyManager::TriggerLightImpact() {
  if (HapticAllowed()) _vibrationsHandler->TriggerLightImpact();
}
void ThirdPartyManager::TriggerMediumImpact() {
  if (HapticAllowed()) _vibrationsHandler->TriggerMediumImpact();
}
void ThirdPartyManager::TriggerHeavyImpact() {
  if (HapticAllowed()) _vibrationsHandler->TriggerHeavyImpact();
}
void ThirdPartyManager::TriggerSuccess() {
  if (HapticAllowed()) _vibrationsHandler->TriggerSuccess();
}
void ThirdPartyManager::TriggerFailure() {
  if (HapticAllowed()) _vibrationsHandler->TriggerFailure();
}
void ThirdPartyManager::TriggerDefault() {
  if (HapticAllowed()) _vibrationsHandler->TriggerDefault();
}
void ThirdPartyManager::TriggerSelection() {
  if (HapticAllowed()) _vibrationsHandler->TriggerSelection();
}
void ThirdPartyManager::TriggerWarning() {
  if (HapticAllowed()) _vibrationsHandler->TriggerWarning();
}

}  // namespace game
