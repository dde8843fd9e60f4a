// A sound emitter on a scene object: a volume, a pitch, one-shot plays that mix with what already
// plays, and one looping sound of its own beside them (a music track), on the container's
// AudioDevice (without one it keeps its settings, silently).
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
  // Overlapping one-shots per source. A further one takes the voice of the oldest one-shot that
  // has gone quiet (sounding under kQuietLevel), and only when none has, the oldest of all.
  static constexpr size_t kMaxVoices = 32;
  // About -40 dBFS: the tail of a sound that has all but died away.
  static constexpr float kQuietLevel = 0.01f;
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
  // Stops the one-shots and the loop.
  void Stop();
  // Whether a one-shot sounds (the loop not counted).
  bool IsPlaying() const;
  // One-shots sounding now.
  size_t PlayingCount() const;

  // The loop: `clip` over and over from its start at `volume` (0..1) and pitch 1, on a voice of
  // its own that no one-shot takes, replacing the loop that played. The volume may change while
  // it plays (to duck it under effects); pausing holds it where it is.
  void PlayLoop(const std::shared_ptr<const AudioClip>& clip, float volume);
  void SetLoopVolume(float volume);
  void PauseLoop(bool paused);
  void StopLoop();
  // Whether the loop is started and not stopped (paused or not), and whether it is held.
  bool IsLoopPlaying() const;
  bool IsLoopPaused() const;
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
  unsigned loopVoice_ = 0;
};

}  // namespace engine
