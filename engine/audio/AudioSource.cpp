/*
 * Plays one-shots on a small pool of device voices that grows only when overlapping plays need it.
 * PlayOneShot takes a voice from PickVoice and starts it; a voice whose clip has ended is used
 * again. voices_ holds ids that belong to the current device_, so it is emptied before device_
 * changes.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioDevice.h"
#include "engine/di/Container.h"

namespace engine {

AudioSource::~AudioSource() {
  ReleaseVoices();
}

void AudioSource::Inject(Container& container) {
  SetDevice(container.TryResolve<AudioDevice>());
}

void AudioSource::SetDevice(AudioDevice* device) {
  if (device == device_) return;
  // Needs the old device_, which made these voices.
  ReleaseVoices();
  device_ = device;
}

void AudioSource::SetVolume(float volume) {
  volume_ = volume > 0 ? std::min(volume, 1.0f) : 0.0f;
}

void AudioSource::SetPitch(float pitch) {
  pitch_ = pitch > kMinPitch ? std::min(pitch, kMaxPitch) : kMinPitch;
}

// An idle voice comes first, then a new one, then the one with the lowest play number, whose sound
// is cut off. 0 means the device gave none.
unsigned AudioSource::PickVoice() {
  for (const Voice& voice : voices_)
    if (!device_->IsVoicePlaying(voice.id)) return voice.id;
  if (voices_.size() < kMaxVoices) {
    if (unsigned id = device_->CreateVoice(*this)) {
      voices_.push_back({id, 0});
      return id;
    }
  }
  if (voices_.empty()) return 0;
  return std::min_element(voices_.begin(), voices_.end(),
                          [](const Voice& a, const Voice& b) { return a.startedAt < b.startedAt; })
      ->id;
}

void AudioSource::PlayOneShot(const std::shared_ptr<const AudioClip>& clip) {
  // Counted before the early returns; the count doubles as the play number stored in startedAt.
  ++plays_;
  if (!device_ || device_->IsSilent() || !clip) return;
  const unsigned id = PickVoice();
  if (id == 0) return;
  if (device_->StartVoice(id, clip, volume_, pitch_))
    for (Voice& voice : voices_)
      if (voice.id == id) voice.startedAt = plays_;
}

void AudioSource::Stop() {
  if (!device_) return;
  for (const Voice& voice : voices_) device_->StopVoice(voice.id);
}

bool AudioSource::IsPlaying() const {
  if (!device_) return false;
  return std::any_of(voices_.begin(), voices_.end(),
                     [this](const Voice& voice) { return device_->IsVoicePlaying(voice.id); });
}

void AudioSource::ReleaseVoices() {
  if (device_)
    for (const Voice& voice : voices_) device_->DestroyVoice(*this, voice.id);
  voices_.clear();
}

void AudioSource::ForgetDevice() {
  voices_.clear();
  device_ = nullptr;
}

}  // namespace engine
