// The sound output: an OpenAL device and its mixing context, silent when there is no output
// (opening never fails), or a loopback device that mixes into memory on request, for tests.
// The master output runs through the library's output limiter, so that many sounds at once turn
// the whole mix down for a moment instead of clipping.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/LoopbackExtension.h"

namespace engine {

struct AudioClip;
class AudioSource;

// Ownership: the app owns the device and destroys it after the scene. Should the device go first,
// the sources that play on it turn silent rather than dangle. Main thread only.
class AudioDevice {
 public:
  // The system's default output. `forceSilent` (headless runs) opens nothing at all.
  static std::unique_ptr<AudioDevice> OpenDefault(bool forceSilent = false);
  // The output of that name, as the sound library lists them; silent when there is none.
  static std::unique_ptr<AudioDevice> OpenNamed(const std::string& name);
  // Mixes `channels` (1 or 2) of float samples at `sampleRate`, only when Render is called.
  // Silent when the library has no loopback support.
  static std::unique_ptr<AudioDevice> OpenLoopback(int sampleRate = 44100, int channels = 1);
  // A loopback device with the master output limiter of the real outputs, for measuring the mix
  // as a player hears it (the limiter delays the mix by a millisecond or so).
  static std::unique_ptr<AudioDevice> OpenLimitedLoopback(int sampleRate = 44100, int channels = 1);
  static std::unique_ptr<AudioDevice> OpenSilent(std::string reason);
  // A device that opens its output only when Start is called: silent until then, so that what
  // plays before is not heard (a page may start sound only from the player's first gesture, and
  // opening an output costs a first frame its time). `open` makes the device it becomes.
  using Opener = std::function<std::unique_ptr<AudioDevice>()>;
  static std::unique_ptr<AudioDevice> OpenOnStart(Opener open);

  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  bool IsSilent() const { return context_ == nullptr; }
  // Why the device is silent ("" when it is not), for one line in the log.
  const std::string& SilentReason() const { return silentReason_; }
  bool IsLoopback() const { return loopback_; }
  int SampleRate() const { return sampleRate_; }
  int Channels() const { return channels_; }
  // Whether this device still waits for Start (OpenOnStart).
  bool IsWaiting() const { return static_cast<bool>(opener_); }
  // Opens the output a waiting device was made for, once; nothing for any other device. The
  // sources that play on it sound from their next play on (no voice exists while it is silent).
  void Start();

  // Loopback only: mixes the next `frames` frames of everything playing and returns them
  // interleaved. Any other device returns silence of that length.
  std::vector<float> Render(int frames);

  // ---- Voices, for AudioSource: one OpenAL source each, non-positional. Id 0 is no voice. ----
  unsigned CreateVoice(AudioSource& owner);
  void DestroyVoice(AudioSource& owner, unsigned voice);
  // Starts `clip` from its beginning on `voice` with the given gain and pitch, replacing
  // whatever the voice played; a looping voice starts again at its end, seamlessly, until
  // stopped. False when nothing could be started.
  bool StartVoice(unsigned voice, const std::shared_ptr<const AudioClip>& clip, float gain,
                  float pitch, bool loop = false);
  void StopVoice(unsigned voice);
  // Holds a playing voice where it is / lets a held voice go on from there.
  void PauseVoice(unsigned voice);
  void ResumeVoice(unsigned voice);
  // Changes the gain of what the voice plays now (the library smooths the step).
  void SetVoiceGain(unsigned voice, float gain);
  // Playing, held voices included.
  bool IsVoicePlaying(unsigned voice);
  bool IsVoicePaused(unsigned voice);
  // How loud the voice sounds now, 0..1: its gain times its clip's level around the point it
  // has reached (RMS over 1024 frames); 0 when it plays nothing.
  float VoiceLevel(unsigned voice);

  // Clip frames per step of a clip's level curve.
  static constexpr size_t kLevelBlock = 1024;

 private:
  struct Buffer {
    std::shared_ptr<const AudioClip> clip;  // kept so that the address is never reused
    unsigned id = 0;
    std::vector<float> levels;  // RMS of each kLevelBlock frames, 0..1
  };

  AudioDevice() = default;
  static std::unique_ptr<AudioDevice> Open(const char* name);
  static std::unique_ptr<AudioDevice> OpenLoopbackWith(int sampleRate, int channels, bool limited);
  void MakeCurrent();
  unsigned BufferFor(const std::shared_ptr<const AudioClip>& clip);

  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  LPALCRENDERSAMPLESSOFT render_ = nullptr;  // loopback devices only
  bool loopback_ = false;
  int sampleRate_ = 0;
  int channels_ = 2;
  std::string silentReason_;
  Opener opener_;  // until Start
  std::unordered_map<const AudioClip*, Buffer> buffers_;
  std::unordered_map<AudioSource*, std::vector<unsigned>> owners_;  // voices by source
  std::unordered_map<unsigned, const Buffer*> playing_;             // each voice's last buffer
};

}  // namespace engine
