/*
 * Plays one-shots on a pool of device voices and one loop on a separate voice. PlayOneShot asks
 * PickVoice for a voice, then has the device start the clip and stamps the voice with the play
 * number. Voices are created on demand and kept for reuse until ReleaseVoices hands them back or
 * the device, going first, calls ForgetDevice.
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
  // Voice ids mean something only to the device that made them, so they are returned before the
  // pointer changes.
  ReleaseVoices();
  device_ = device;
}

void AudioSource::SetVolume(float volume) {
  // A NaN fails the comparison and so ends up as 0; SetPitch sends it to kMinPitch the same way.
  volume_ = volume > 0 ? std::min(volume, 1.0f) : 0.0f;
}

void AudioSource::SetPitch(float pitch) {
  pitch_ = pitch > kMinPitch ? std::min(pitch, kMaxPitch) : kMinPitch;
}

// Prefers a voice that has finished, then a new one, then one cut short. A refused new voice also
// leads to cutting, even below kMaxVoices. Needs a device, and returns 0 only when there is no
// voice at all.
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
  // Every voice sounds: the oldest that has gone quiet is cut first, as no one hears it go.
  const Voice* oldestQuiet = nullptr;
  const Voice* oldest = &voices_.front();
  for (const Voice& voice : voices_) {
    if (voice.startedAt < oldest->startedAt) oldest = &voice;
    // With voices started at plays 5, 6 and 7, of which 6 and 7 are quiet, 6 is taken; were none
    // quiet, it would be 5.
    if ((!oldestQuiet || voice.startedAt < oldestQuiet->startedAt) &&
        device_->VoiceLevel(voice.id) < kQuietLevel)
      oldestQuiet = &voice;
  }
  return oldestQuiet ? oldestQuiet->id : oldest->id;
}

void AudioSource::PlayOneShot(const std::shared_ptr<const AudioClip>& clip) {
  // Counted before the checks, so silent plays count too, and the first stamp is 1.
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
  StopLoop();
}

size_t AudioSource::PlayingCount() const {
  if (!device_) return 0;
  return static_cast<size_t>(
      std::count_if(voices_.begin(), voices_.end(),
                    [this](const Voice& voice) { return device_->IsVoicePlaying(voice.id); }));
}

void AudioSource::PlayLoop(const std::shared_ptr<const AudioClip>& clip, float volume) {
  if (!device_ || device_->IsSilent() || !clip) return;
  // Kept outside voices_, so PickVoice cannot hand it to a one-shot.
  if (loopVoice_ == 0) loopVoice_ = device_->CreateVoice(*this);
  if (loopVoice_ == 0) return;
  const float gain = volume > 0 ? std::min(volume, 1.0f) : 0.0f;
  // StartVoice can fail before it touches the voice, so the previous loop is stopped here.
  if (!device_->StartVoice(loopVoice_, clip, gain, 1.0f, true)) device_->StopVoice(loopVoice_);
}

void AudioSource::SetLoopVolume(float volume) {
  if (device_ && loopVoice_)
    device_->SetVoiceGain(loopVoice_, volume > 0 ? std::min(volume, 1.0f) : 0.0f);
}

void AudioSource::PauseLoop(bool paused) {
  if (!device_ || !loopVoice_) return;
  if (paused)
    device_->PauseVoice(loopVoice_);
  else
    device_->ResumeVoice(loopVoice_);
}

void AudioSource::StopLoop() {
  if (device_ && loopVoice_) device_->StopVoice(loopVoice_);
}

bool AudioSource::IsLoopPlaying() const {
  return device_ && loopVoice_ && device_->IsVoicePlaying(loopVoice_);
}

bool AudioSource::IsLoopPaused() const {
  return device_ && loopVoice_ && device_->IsVoicePaused(loopVoice_);
}

bool AudioSource::IsPlaying() const {
  if (!device_) return false;
  return std::any_of(voices_.begin(), voices_.end(),
                     [this](const Voice& voice) { return device_->IsVoicePlaying(voice.id); });
}

void AudioSource::ReleaseVoices() {
  if (device_) {
    for (const Voice& voice : voices_) device_->DestroyVoice(*this, voice.id);
    if (loopVoice_) device_->DestroyVoice(*this, loopVoice_);
  }
  voices_.clear();
  loopVoice_ = 0;
}

// Called from the device's destructor. With device_ null, a later ReleaseVoices makes no call on
// it.
void AudioSource::ForgetDevice() {
  voices_.clear();
  loopVoice_ = 0;
  device_ = nullptr;
}

}  // namespace engine
