// A sound emitter on a scene object: a volume, a pitch, and one-shot plays that mix with what
// already plays, on the container's AudioDevice (without one it keeps its settings, silently).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

struct AudioClip;
class AudioDevice;

class AudioSource : public Component {
 public:
  // Overlapping one-shots per source; a further one replaces the one that started first.
  static constexpr size_t kMaxVoices = 8;
  static constexpr float kMinPitch = 0.01f;
  static constexpr float kMaxPitch = 10.0f;

  AudioSource() = default;
  ~AudioSource() override;

  void Inject(Container& container) override;
  // For scenes built without a container; nullptr makes the source silent.
  void SetDevice(AudioDevice* device);

  // 0..1: a value above 1 acts as 1, below 0 (or not a number) as 0. There is no amplification.
  void SetVolume(float volume);
  float Volume() const { return volume_; }
  // Playback rate: 2 plays an octave higher in half the time. Clamped to kMinPitch..kMaxPitch.
  void SetPitch(float pitch);
  float Pitch() const { return pitch_; }

  // Plays `clip` once from its start with the current volume and pitch, without stopping what
  // already plays. Volume and pitch are taken when the play starts: changing them afterwards
  // does not reach sounds already playing, so one-shots on a shared source keep their own.
  void PlayOneShot(const std::shared_ptr<const AudioClip>& clip);
  void Stop();
  bool IsPlaying() const;
  // One-shots requested since creation, silent or not (for tools and tests).
  uint64_t PlayCount() const { return plays_; }

 protected:
  void OnDisable() override { Stop(); }
  void OnDestroy() override { ReleaseVoices(); }

 private:
  friend class AudioDevice;
  struct Voice {
    unsigned id = 0;
    uint64_t startedAt = 0;  // play number, to find the oldest
  };

  unsigned PickVoice();
  void ReleaseVoices();
  // The device is going away: its voices are already deleted.
  void ForgetDevice();

  AudioDevice* device_ = nullptr;
  float volume_ = 1.0f;
  float pitch_ = 1.0f;
  uint64_t plays_ = 0;
  std::vector<Voice> voices_;
};

}  // namespace engine
