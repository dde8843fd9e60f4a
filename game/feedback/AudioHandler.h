// Plays the game's sound effects, each with its own volume (designer data) and pitch, on one
// shared audio source: the five of play (a pop rising in pitch along a combo), a dark balloon's
// failure sound, a miss's thud, the clear and result jingles and the interface's press; and the
// music, looping on the same source from the lobby on, turned down while effects sound and held
// while the game is paused (time scale 0: the game hidden). Honours the player's sound switch:
// while sound is off nothing is played, the music included.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/di/Required.h"
#include "engine/reactive/Subject.h"
#include "engine/reactive/Subscription.h"

namespace engine {
struct AudioClip;
class AssetLibrary;
}  // namespace engine

namespace game {

class AudioHandler : public engine::Component {
 public:
  // Clip asset ids, one named field per effect, read by field name from the settings file's
  // "AudioHandler" record. Code that makes one names the fields too ({.dart_throw = ...}): ten
  // strings given in a row would take a field added or moved without a word.
  struct Settings {
    std::string dart_throw;
    std::string dart_end;
    std::string explosion;
    std::string pop_1;
    std::string dart_remove;
    // Optional (empty: that moment is silent).
    std::string button;          // the interface's press
    std::string clear;           // a sub-stage or stage cleared
    std::string result_success;  // the result screen after a clear
    std::string result_fail;     // the result screen after a failure
    // The dark balloon's own burst, a failure sound over its pop; empty: the pop alone.
    std::string dark_burst;
    std::string miss;   // a dart that hit no balloon comes down: a soft thud; empty: silent
    std::string music;  // the loop under the lobby and play; empty: no music

    // Each sound's volume on the source, 0..1 (a value above 1 acts as 1), designer-set.
    struct Volumes {
      float dart_throw = 4.0f;
      float dart_end = 0.3f;
      float explosion = 0.5f;
      float pop_1 = 0.5f;
      float dart_remove = 0.8f;
      float button = 0.6f;
      float clear = 0.7f;
      float result_success = 0.7f;
      float result_fail = 0.7f;
      float dark_burst = 0.7f;
      float miss = 0.5f;
      float music = 0.25f;
    } volumes;
    // The music's volume is multiplied by musicDuck (0..1) while an effect sounds, and comes back
    // over musicRelease seconds after the last one ends.
    float musicDuck = 0.5f;
    float musicRelease = 0.4f;
  };

  // A pop rises a semitone with every burst of a combo, up to an octave above the first.
  static constexpr int kPopSemitonesMax = 12;
  static float PopPitch(int combo);

  void Inject(engine::Container& container) override;

  void Play_throw();
  void Play_dart_end();
  void Play_explosion();
  void Play_pop() { Play_pop(1); }
  // The pop of the `combo`-th burst in a row.
  void Play_pop(int combo);
  void Play_dart_remove();
  void Play_button();
  void Play_clear();
  void Play_result_success();
  void Play_result_fail();
  void Play_dark_burst();
  // A dart that hit no balloon lands: the soft thud under the miss's puff.
  void Play_miss();

  // Whether the music loop is started (held or not) on the source.
  bool IsMusicPlaying() const;

  // The player's sound switch, set by whoever keeps it (the service hub). Switching sound off
  // also stops the effects still sounding.
  void SetSoundDisabled(bool disabled);
  bool IsSoundDisabled() const { return soundDisabled_; }

  // The music starts when the game leaves its loading screen (at once without a game manager).
  // The switch stops it, as it stops the effects; switched on again, it starts from the top.
  // What keeps some or all effects silent ("no audio source", "sound clips not found: ..."), or
  // "" when every effect can sound; for the app to log once after composing the scene. A game
  // without its sounds still plays.
  const std::string& Problem() const { return problem_; }

  // The settings field of every effect that reaches the source ("pop_1"), for the trace.
  engine::Subject<std::string_view> playedSubject;

  // Designer-set. When left empty, the source on this component's own object.
  engine::Ref<engine::AudioSource> _audioSource;

 protected:
  void OnCreate() override;
  void OnUpdate() override;

 private:
  struct Clips {
    std::shared_ptr<const engine::AudioClip> dart_throw, dart_end, explosion, pop_1, dart_remove;
    std::shared_ptr<const engine::AudioClip> clear, result_success, result_fail, button, dark_burst;
    std::shared_ptr<const engine::AudioClip> miss, music;
  };

  // Starts, holds, ducks or stops the music as the switch, the game's state and its pause want;
  // `seconds` of real time since the last call bring a ducked loop back.
  void UpdateMusic(float seconds);
  void SetMusicVolume();

  // Volume, then pitch, then the one-shot: the source keeps the last volume and pitch set.
  void Play(std::string_view name, const std::shared_ptr<const engine::AudioClip>& clip,
            float volume, float pitch);
  std::shared_ptr<const engine::AudioClip> FindClip(std::string_view field, const std::string& id);

  engine::Required<const Settings> _settings;
  const engine::AssetLibrary* assets_ = nullptr;  // optional: without it no clip is found
  Clips clips_;
  std::string missing_;  // the clips not found
  std::string problem_;
  bool soundDisabled_ = false;
  bool musicDue_ = true;  // false while the game is loading
  float duck_ = 1.0f;     // the music's volume factor now, musicDuck..1
  engine::Subscription stateSubscription_;
};

}  // namespace game
