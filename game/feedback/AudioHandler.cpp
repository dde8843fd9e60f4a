/*
 * Looks up the sound clips once at creation and plays them as one-shots through a single audio
 * source. Each public play method passes its clip with a fixed volume and pitch to the private
 * Play, where the source and the sound switch are checked; the pop alone computes its pitch.
 * Failed lookups gather in one text, from which OnCreate builds the problem report.
 */
#include "game/feedback/AudioHandler.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/AssetLibrary.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Object.h"
#include "engine/di/Container.h"

namespace game {

void AudioHandler::Inject(engine::Container& container) {
  _settings.Resolve(container);
  assets_ = container.TryResolve<engine::AssetLibrary>();
}

void AudioHandler::OnCreate() {
  // A source set in the scene wins; the object's own is only the fallback.
  if (!_audioSource) _audioSource = GetObject().GetComponent<engine::AudioSource>();
  // Cleared before the lookups, since each failed one appends to it.
  missing_.clear();
  clips_.dart_throw = FindClip("dart_throw", _settings->dart_throw);
  clips_.dart_end = FindClip("dart_end", _settings->dart_end);
  clips_.explosion = FindClip("explosion", _settings->explosion);
  clips_.pop_1 = FindClip("pop_1", _settings->pop_1);
  clips_.dart_remove = FindClip("dart_remove", _settings->dart_remove);
  // Optional clips are looked up only when an id is set, so leaving one empty is not reported as
  // missing.
  if (!_settings->button.empty()) clips_.button = FindClip("button", _settings->button);
  if (!_settings->clear.empty()) clips_.clear = FindClip("clear", _settings->clear);
  if (!_settings->result_success.empty())
    clips_.result_success = FindClip("result_success", _settings->result_success);
  if (!_settings->result_fail.empty())
    clips_.result_fail = FindClip("result_fail", _settings->result_fail);
  if (!_settings->dark_burst.empty())
    clips_.dark_burst = FindClip("dark_burst", _settings->dark_burst);
  if (!_audioSource)
    problem_ = "no audio source";
  else if (!missing_.empty())
    problem_ = "sound clips not found:" + missing_;
}

std::shared_ptr<const engine::AudioClip> AudioHandler::FindClip(std::string_view field,
                                                                const std::string& id) {
  std::shared_ptr<const engine::AudioClip> clip;
  if (assets_) clip = assets_->Find<engine::AudioClip>(id);
  if (!clip) missing_ += " " + std::string(field) + " (\"" + id + "\")";
  return clip;
}

void AudioHandler::Play(std::string_view name, const std::shared_ptr<const engine::AudioClip>& clip,
                        float volume, float pitch) {
  engine::AudioSource* source = _audioSource.Get();
  if (!source) return;
  source->SetVolume(volume);
  source->SetPitch(pitch);
  // Volume and pitch are already set by now; a disabled effect neither plays nor reaches the
  // listeners of playedSubject.
  if (soundDisabled_) return;
  source->PlayOneShot(clip);
  playedSubject.Emit(name);
}

void AudioHandler::Play_throw() {
  Play("dart_throw", clips_.dart_throw, 4.0f, 1.0f);
}
void AudioHandler::Play_dart_end() {
  Play("dart_end", clips_.dart_end, 0.3f, 3.0f);
}
void AudioHandler::Play_explosion() {
  Play("explosion", clips_.explosion, 0.5f, 1.0f);
}
float AudioHandler::PopPitch(int combo) {
  // The first burst gives 0 semitones and pitch 3; the 7th gives 6 and about 4.24; from the 13th
  // on it stays at 12 and pitch 6. A combo of 0 or less counts as the first.
  const int semitones = std::clamp(combo - 1, 0, kPopSemitonesMax);
  return 3.0f * std::exp2(static_cast<float>(semitones) / 12.0f);
}

void AudioHandler::Play_pop(int combo) {
  Play("pop_1", clips_.pop_1, 0.5f, PopPitch(combo));
}
void AudioHandler::Play_dart_remove() {
  Play("dart_remove", clips_.dart_remove, 0.8f, 3.0f);
}
void AudioHandler::Play_button() {
  if (clips_.button) Play("button", clips_.button, 0.6f, 1.0f);
}

void AudioHandler::Play_clear() {
  if (clips_.clear) Play("clear", clips_.clear, 0.7f, 1.0f);
}
void AudioHandler::Play_result_success() {
  if (clips_.result_success) Play("result_success", clips_.result_success, 0.7f, 1.0f);
}
void AudioHandler::Play_result_fail() {
  if (clips_.result_fail) Play("result_fail", clips_.result_fail, 0.7f, 1.0f);
}

void AudioHandler::Play_dark_burst() {
  // Tests the configured id, not the clip: an id whose clip was not found still goes on to Play.
  if (_settings->dark_burst.empty()) return;
  Play("dark_burst", clips_.dark_burst, 0.7f, 1.0f);
}

void AudioHandler::SetSoundDisabled(bool disabled) {
  soundDisabled_ = disabled;
  // One-shots already started do not look at the flag, so they are stopped here.
  if (disabled)
    if (engine::AudioSource* source = _audioSource.Get()) source->Stop();
}

}  // namespace game
