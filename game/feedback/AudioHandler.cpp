/*
 * Looks the clips up once in OnCreate, then sends effects through Play and steers the music from
 * UpdateMusic on each update. The two meet in duck_: Play lowers it at once, UpdateMusic holds it
 * down while an effect sounds and raises it afterwards, and SetMusicVolume applies it to the loop.
 * UpdateMusic also reads musicDue_ and soundDisabled_ each time, so a change of game state or of
 * the switch needs no start call of its own. Inject must run before OnCreate, which reads the
 * settings and the asset library.
 */
#include "game/feedback/AudioHandler.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/AssetLibrary.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/di/Container.h"
#include "game/hub/GameManager.h"

namespace game {

void AudioHandler::Inject(engine::Container& container) {
  _settings.Resolve(container);
  assets_ = container.TryResolve<engine::AssetLibrary>();
  if (GameManager* manager = container.TryResolve<GameManager>()) {
    // The present state is read once here, so the flag is right even before the first change is
    // emitted. Without a manager it keeps its default, true.
    musicDue_ = manager->GameState() != GameStates::GameLoading;
    stateSubscription_ = manager->gameStateSubject.Subscribe(
        [this](GameStates state) { musicDue_ = state != GameStates::GameLoading; });
  }
}

void AudioHandler::OnCreate() {
  if (!_audioSource) _audioSource = GetObject().GetComponent<engine::AudioSource>();
  missing_.clear();
  // These five are looked up even with an empty id, so one left out is reported as missing. The
  // optional ones below are looked up only when named.
  clips_.dart_throw = FindClip("dart_throw", _settings->dart_throw);
  clips_.dart_end = FindClip("dart_end", _settings->dart_end);
  clips_.explosion = FindClip("explosion", _settings->explosion);
  clips_.pop_1 = FindClip("pop_1", _settings->pop_1);
  clips_.dart_remove = FindClip("dart_remove", _settings->dart_remove);
  if (!_settings->button.empty()) clips_.button = FindClip("button", _settings->button);
  if (!_settings->clear.empty()) clips_.clear = FindClip("clear", _settings->clear);
  if (!_settings->result_success.empty())
    clips_.result_success = FindClip("result_success", _settings->result_success);
  if (!_settings->result_fail.empty())
    clips_.result_fail = FindClip("result_fail", _settings->result_fail);
  if (!_settings->dark_burst.empty())
    clips_.dark_burst = FindClip("dark_burst", _settings->dark_burst);
  if (!_settings->miss.empty()) clips_.miss = FindClip("miss", _settings->miss);
  if (!_settings->music.empty()) clips_.music = FindClip("music", _settings->music);
  // A missing source outranks missing clips: without it nothing plays, whatever was found.
  if (!_audioSource)
    problem_ = "no audio source";
  else if (!missing_.empty())
    problem_ = "sound clips not found:" + missing_;
}

std::shared_ptr<const engine::AudioClip> AudioHandler::FindClip(std::string_view field,
                                                                const std::string& id) {
  std::shared_ptr<const engine::AudioClip> clip;
  if (assets_) clip = assets_->Find<engine::AudioClip>(id);
  // The leading space separates the entries: a miss clip "thud" that is not found gives: sound
  // clips not found: miss ("thud").
  if (!clip) missing_ += " " + std::string(field) + " (\"" + id + "\")";
  return clip;
}

void AudioHandler::Play(std::string_view name, const std::shared_ptr<const engine::AudioClip>& clip,
                        float volume, float pitch) {
  engine::AudioSource* source = _audioSource.Get();
  if (!source) return;
  source->SetVolume(volume);
  source->SetPitch(pitch);
  // Returning here also skips the ducking and playedSubject, so an effect asked for while sound is
  // off leaves no trace in either.
  if (soundDisabled_) return;
  source->PlayOneShot(clip);
  // The music steps down with the effect's start, not a frame later.
  duck_ = std::clamp(_settings->musicDuck, 0.0f, 1.0f);
  SetMusicVolume();
  playedSubject.Emit(name);
}

void AudioHandler::OnUpdate() {
  // Real time, so the music recovers from ducking at the same pace whatever the game's time scale.
  UpdateMusic(GetScene().Time().unscaledDeltaTime);
}

// The designer's volume times the current factor: 0.25 ducked by 0.5 sounds at 0.125.
void AudioHandler::SetMusicVolume() {
  if (engine::AudioSource* source = _audioSource.Get())
    source->SetLoopVolume(_settings->volumes.music * duck_);
}

void AudioHandler::UpdateMusic(float seconds) {
  engine::AudioSource* source = _audioSource.Get();
  if (!source || !clips_.music) return;
  // duck_ is left as it stands while the loop is stopped; the music later resumes from that
  // factor.
  if (soundDisabled_ || !musicDue_) {
    source->StopLoop();
    return;
  }
  const float duck = std::clamp(_settings->musicDuck, 0.0f, 1.0f);
  // The factor climbs linearly. With a duck of 0.5 and a release of 0.4 s, an update of 0.1 s adds
  // 0.125, so four of them bring it back to 1. A release of zero or less jumps straight to 1 and
  // avoids the division.
  if (source->IsPlaying())
    duck_ = duck;
  else if (_settings->musicRelease > 0)
    duck_ = std::min(1.0f, duck_ + (1.0f - duck) * seconds / _settings->musicRelease);
  else
    duck_ = 1.0f;
  if (!source->IsLoopPlaying()) source->PlayLoop(clips_.music, _settings->volumes.music * duck_);
  SetMusicVolume();
  // Set on each update in both directions, so the loop goes on once the scale rises above 0. It
  // follows PlayLoop so that a loop started during a pause is held at once.
  source->PauseLoop(GetScene().GetClock().GetTimeScale() <= 0);
}

bool AudioHandler::IsMusicPlaying() const {
  const engine::AudioSource* source = _audioSource.Get();
  return source && source->IsLoopPlaying();
}

void AudioHandler::Play_throw() {
  Play("dart_throw", clips_.dart_throw, _settings->volumes.dart_throw, 1.0f);
}
void AudioHandler::Play_dart_end() {
  Play("dart_end", clips_.dart_end, _settings->volumes.dart_end, 3.0f);
}
void AudioHandler::Play_explosion() {
  Play("explosion", clips_.explosion, _settings->volumes.explosion, 1.0f);
}
float AudioHandler::PopPitch(int combo) {
  // Combo 1 gives 0 semitones and pitch 3; combo 13 gives 12 and pitch 6, where it stays. A combo
  // of 0 or less counts as the first.
  const int semitones = std::clamp(combo - 1, 0, kPopSemitonesMax);
  return 3.0f * std::exp2(static_cast<float>(semitones) / 12.0f);
}

void AudioHandler::Play_pop(int combo) {
  Play("pop_1", clips_.pop_1, _settings->volumes.pop_1, PopPitch(combo));
}
void AudioHandler::Play_dart_remove() {
  Play("dart_remove", clips_.dart_remove, _settings->volumes.dart_remove, 3.0f);
}
void AudioHandler::Play_button() {
  // Testing the clip covers both an empty id and one not found: either way the music is not ducked
  // and nothing is reported.
  if (clips_.button) Play("button", clips_.button, _settings->volumes.button, 1.0f);
}

void AudioHandler::Play_clear() {
  if (clips_.clear) Play("clear", clips_.clear, _settings->volumes.clear, 1.0f);
}
void AudioHandler::Play_result_success() {
  if (clips_.result_success)
    Play("result_success", clips_.result_success, _settings->volumes.result_success, 1.0f);
}
void AudioHandler::Play_result_fail() {
  if (clips_.result_fail)
    Play("result_fail", clips_.result_fail, _settings->volumes.result_fail, 1.0f);
}

void AudioHandler::Play_dark_burst() {
  if (_settings->dark_burst.empty()) return;
  Play("dark_burst", clips_.dark_burst, _settings->volumes.dark_burst, 1.0f);
}

void AudioHandler::Play_miss() {
  if (clips_.miss) Play("miss", clips_.miss, _settings->volumes.miss, 1.0f);
}

void AudioHandler::SetSoundDisabled(bool disabled) {
  soundDisabled_ = disabled;
  // UpdateMusic ends only the loop, so effects still sounding are cut off here. Switching sound on
  // needs no call: the next update restarts the music if it is due.
  if (disabled)
    if (engine::AudioSource* source = _audioSource.Get()) source->Stop();
}

}  // namespace game
