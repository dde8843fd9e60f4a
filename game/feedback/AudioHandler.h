// Plays the game's sound effects, each with its own volume and pitch, on one shared audio source:
// the five of play (a pop rising in pitch along a combo), a dark balloon's failure sound, the
// clear and result jingles and the interface's press. Honours the player's sound switch: while
// sound is off nothing is played.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/di/Required.h"
#include "engine/reactive/Subject.h"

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

  // The player's sound switch, set by whoever keeps it (the service hub). Switching sound off
  // also stops the effects still sounding.
  void SetSoundDisabled(bool disabled);
  bool IsSoundDisabled() const { return soundDisabled_; }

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

 private:
  struct Clips {
    std::shared_ptr<const engine::AudioClip> dart_throw, dart_end, explosion, pop_1, dart_remove;
    std::shared_ptr<const engine::AudioClip> clear, result_success, result_fail, button, dark_burst;
  };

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
};

}  // namespace game
