/*
 * Keeps the player's progress, switches and counters in the secure store, with no cached copy
 * here, so each getter reads the store and each setter writes it. Inject must run before anything
 * else, since it supplies the three pointers the other methods use. Initialize then subscribes to
 * remote settings, whose values overwrite the stored user key and advert interval when a fetch
 * succeeds.
 */
#include "game/core/DataManager.h"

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
}  // namespace

void DataManager::Inject(engine::Container& container) {
  _gameSettings = &container.Resolve<GameSettings>();
  store_ = &container.Resolve<engine::SecureStore>();
  remoteSettings_ = &container.Resolve<platform::RemoteSettings>();
}

// Only subscribes and starts no fetch. The handler captures this, so the object has to outlive any
// completion that may still come.
void DataManager::Initialize() {
  remoteSettings_->AddCompletionHandler([this](bool updated, bool changed, int response) {
    _OnRemoteSettingsCompleted(updated, changed, response);
  });
}

// Both flags are ignored and the response code alone decides. Each key is tested separately, so an
// answer with only one of them leaves the other stored value as it was.
void DataManager::_OnRemoteSettingsCompleted(bool, bool, int serverResponse) {
  if (serverResponse != 200) return;
  // The remote key is "UserKey" while the store's is "userKey"; the two spellings are separate
  // names and must not be merged.
  if (remoteSettings_->HasKey("UserKey")) UserKey(remoteSettings_->GetString("UserKey"));
  if (remoteSettings_->HasKey("InterstitialInterval"))
    InterstitialInterval(remoteSettings_->GetInt("InterstitialInterval"));
}

// Reading has a side effect: the first read of an absent key saves the fallback, so HasKey is true
// from then on if the write succeeds. The fallback is passed again to GetInt to cover a write that
// did not take.
int32_t DataManager::IntStoringDefault(std::string_view key, int32_t fallback) {
  if (!store_->HasKey(key)) store_->SetInt(key, fallback);
  return store_->GetInt(key, fallback);
}

std::string DataManager::UserKey() {
  if (!store_->HasKey(kUserKey)) store_->SetString(kUserKey, "default");
  return store_->GetString(kUserKey, "default");
}
void DataManager::UserKey(std::string_view value) { store_->SetString(kUserKey, value); }

// The designer's interval counts only until something is stored. If 30 is saved on the first read,
// a later settings file with 45 still gives 30 until the setter or a remote value replaces it.
int32_t DataManager::InterstitialInterval() {
  return IntStoringDefault(kInterstitialInterval, _gameSettings->InterstitialInterval());
}
void DataManager::InterstitialInterval(int32_t value) { store_->SetInt(kInterstitialInterval, value); }

// Unlike the storing getters, this leaves an absent key absent, so HasKey can still tell a new
// player from one saved at stage 0.
int32_t DataManager::CurrentStage() const { return store_->GetInt(kCurrentStage, 0); }
void DataManager::CurrentStage(int32_t value) { store_->SetInt(kCurrentStage, value); }

bool DataManager::DisabledSound() const { return store_->GetBool(kDisabledSound, false); }
void DataManager::DisabledSound(bool value) { store_->SetBool(kDisabledSound, value); }

bool DataManager::DisabledHaptic() const { return store_->GetBool(kDisabledHaptic, false); }
void DataManager::DisabledHaptic(bool value) { store_->SetBool(kDisabledHaptic, value); }

int32_t DataManager::ISShowCount() { return IntStoringDefault(kIsShowCount, 0); }
void DataManager::ISShowCount(int32_t value) { store_->SetInt(kIsShowCount, value); }

int32_t DataManager::RVShowCount() { return IntStoringDefault(kRvShowCount, 0); }
void DataManager::RVShowCount(int32_t value) { store_->SetInt(kRvShowCount, value); }

bool DataManager::HasKey(std::string_view key) const { return store_->HasKey(key); }

}  // namespace game
