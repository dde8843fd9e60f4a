// The game's only persistent state: the stage reached, the best stars of each cleared stage, the
// player's switches, two advert counters, the analytics user key and the advert interval, as typed
// properties over the obscured store. Keeps no copy: every read goes to the store, every write is
// committed at once. The user key and the advert interval can be overridden by the remote-settings
// service.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/di/Container.h"
#include "engine/di/Required.h"

namespace engine {
class SecureStore;
}
namespace platform {
class RemoteSettings;
}

namespace game {

class GameSettings;

class DataManager : public engine::Injectable, public engine::Initializable {
 public:
  void Inject(engine::Container& container) override;
  // Registers for remote-settings completions; the registration is never removed.
  void Initialize() override;

  // Reading an absent "userKey", "interstitialInterval", "isShowCount" or "rvShowCount" stores
  // its default first; the other three keys stay absent until written. The stage number and
  // the two advert counts read and write at most INT32_MAX - 1, so that adding one to them
  // never overflows, whatever the save holds. A stored stage below zero reads as 0, said once.
  std::string UserKey();
  void UserKey(std::string_view value);
  int32_t InterstitialInterval();
  void InterstitialInterval(int32_t value);
  int32_t CurrentStage() const;
  void CurrentStage(int32_t value);
  bool DisabledSound() const;
  void DisabledSound(bool value);
  bool DisabledHaptic() const;
  void DisabledHaptic(bool value);
  int32_t ISShowCount();
  void ISShowCount(int32_t value);
  int32_t RVShowCount();
  void RVShowCount(int32_t value);
  // The player has been shown which balloons to spare (absent until then).
  bool DarkHintShown() const;
  void DarkHintShown(bool value);
  // The player's first dart has burst a balloon, so the throw needs no more showing (absent
  // until then).
  bool ThrowHintShown() const;
  void ThrowHintShown(bool value);

  // The most stars a stage has earned, 0 to 3: 0 for a stage never cleared (and for every stage
  // of a save older than the stars), a stored value out of range read as the nearest in range.
  int32_t StageStars(int32_t stage) const;
  // Keeps `stars` for `stage` when it beats the stage's best; returns the best after it.
  int32_t KeepStageStars(int32_t stage, int32_t stars);

  bool HasKey(std::string_view key) const;

 private:
  void OnRemoteSettingsCompleted(bool wasUpdatedFromServer, bool settingsChanged,
                                 int serverResponse);
  int32_t CountStoringZero(std::string_view key);

  engine::Required<GameSettings> _gameSettings;
  engine::Required<engine::SecureStore> store_;
  engine::Required<platform::RemoteSettings> remoteSettings_;
  mutable bool _negativeStageReported = false;
};

}  // namespace game
