#include "game/hub/DataManager.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/core/Log.h"
#include "engine/storage/SecureStore.h"
#include "game/core/GameSettings.h"
#include "platform/remote/RemoteSettings.h"

namespace game {

namespace {
constexpr std::string_view kUserKey = "userKey";
constexpr std::string_view kInterstitialInterval = "interstitialInterval";
constexpr std::string_view kCurrentStage = "currentStage";
constexpr std::string_view kDisabledSound = "disabledSound";
constexpr std::string_view kDisabledHaptic = "disabledHaptic";
constexpr std::string_view kIsShowCount = "isShowCount";
constexpr std::string_view kRvShowCount = "rvShowCount";
constexpr std::string_view kDarkHintShown = "darkHintShown";
constexpr std::string_view kThrowHintShown = "throwHintShown";
// One key a stage, "stageStars.<stage>", written at its first clear.
constexpr std::string_view kStageStarsPrefix = "stageStars.";
constexpr int32_t kMostStars = 3;

std::string StageStarsKey(int32_t stage) {
  return std::string(kStageStarsPrefix) + std::to_string(stage);
}

// The stage number and the advert counts are counted up by one where they are used. Held at or
// below kCountLimit, whatever a forged or damaged save holds, the next count is still a number.
// Below zero the advert counts stay as they are: their users skip what a negative count does not
// have. A stage below zero is refused (see CurrentStage).
constexpr int32_t kCountLimit = std::numeric_limits<int32_t>::max() - 1;

// A stored 2147483647 comes back as 2147483646, so adding one gives the largest int32_t and does
// not overflow. 12 and -3 pass through unchanged.
int32_t Counted(int32_t value) {
  return std::min(value, kCountLimit);
}
}  // namespace

void DataManager::Inject(engine::Container& container) {
  _gameSettings.Resolve(container);
  store_.Resolve(container);
  remoteSettings_.Resolve(container);
}

void DataManager::Initialize() {
  remoteSettings_->AddCompletionHandler([this](bool updated, bool changed, int response) {
    OnRemoteSettingsCompleted(updated, changed, response);
  });
}

void DataManager::OnRemoteSettingsCompleted(bool, bool, int serverResponse) {
  if (serverResponse != 200) return;
  if (remoteSettings_->HasKey("UserKey")) UserKey(remoteSettings_->GetString("UserKey"));
  if (remoteSettings_->HasKey("InterstitialInterval"))
    InterstitialInterval(remoteSettings_->GetInt("InterstitialInterval"));
}

// After this call the key exists, so a mere read changes what HasKey reports; that is why the
// getters using it are not const.
int32_t DataManager::CountStoringZero(std::string_view key) {
  if (!store_->HasKey(key)) store_->SetInt(key, 0);
  return Counted(store_->GetInt(key, 0));
}

std::string DataManager::UserKey() {
  if (!store_->HasKey(kUserKey)) store_->SetString(kUserKey, "default");
  return store_->GetString(kUserKey, "default");
}
void DataManager::UserKey(std::string_view value) {
  store_->SetString(kUserKey, value);
}

int32_t DataManager::InterstitialInterval() {
  // The setting counts only until the first read, which fixes it in the store. If it is 30 then
  // and is later edited to 45, this save still returns 30 until the setter or the remote service
  // writes another value.
  const int32_t fallback = _gameSettings->InterstitialInterval();
  if (!store_->HasKey(kInterstitialInterval)) store_->SetInt(kInterstitialInterval, fallback);
  return store_->GetInt(kInterstitialInterval, fallback);
}
void DataManager::InterstitialInterval(int32_t value) {
  store_->SetInt(kInterstitialInterval, value);
}

int32_t DataManager::CurrentStage() const {
  const int32_t stored = store_->GetInt(kCurrentStage, 0);
  if (stored >= 0) return Counted(stored);
  // No play reaches a stage below zero, and the save keeps no earlier value to go back to: the
  // player starts from the first stage, which the next clear stores. Reading stores nothing, so
  // the refused value stays in the save until then.
  if (!_negativeStageReported) {
    _negativeStageReported = true;
    engine::Log(engine::LogLevel::Warning)
        << "popfield: save: \"" << kCurrentStage << "\" holds " << stored
        << ", which is no stage; playing from stage 0\n";
  }
  return 0;
}
void DataManager::CurrentStage(int32_t value) {
  store_->SetInt(kCurrentStage, Counted(value));
}

bool DataManager::DisabledSound() const {
  return store_->GetBool(kDisabledSound, false);
}
void DataManager::DisabledSound(bool value) {
  store_->SetBool(kDisabledSound, value);
}

bool DataManager::DisabledHaptic() const {
  return store_->GetBool(kDisabledHaptic, false);
}
void DataManager::DisabledHaptic(bool value) {
  store_->SetBool(kDisabledHaptic, value);
}

bool DataManager::DarkHintShown() const {
  return store_->GetBool(kDarkHintShown, false);
}
void DataManager::DarkHintShown(bool value) {
  store_->SetBool(kDarkHintShown, value);
}

bool DataManager::ThrowHintShown() const {
  return store_->GetBool(kThrowHintShown, false);
}
void DataManager::ThrowHintShown(bool value) {
  store_->SetBool(kThrowHintShown, value);
}

int32_t DataManager::ISShowCount() {
  return CountStoringZero(kIsShowCount);
}
void DataManager::ISShowCount(int32_t value) {
  store_->SetInt(kIsShowCount, Counted(value));
}

int32_t DataManager::RVShowCount() {
  return CountStoringZero(kRvShowCount);
}
void DataManager::RVShowCount(int32_t value) {
  store_->SetInt(kRvShowCount, Counted(value));
}

int32_t DataManager::StageStars(int32_t stage) const {
  return std::clamp(store_->GetInt(StageStarsKey(stage), 0), 0, kMostStars);
}
int32_t DataManager::KeepStageStars(int32_t stage, int32_t stars) {
  const int32_t best = StageStars(stage);
  const int32_t earned = std::clamp(stars, 0, kMostStars);
  if (earned <= best) return best;
  store_->SetInt(StageStarsKey(stage), earned);
  return earned;
}

bool DataManager::HasKey(std::string_view key) const {
  return store_->HasKey(key);
}

}  // namespace game
