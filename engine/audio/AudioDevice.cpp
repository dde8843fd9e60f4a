/*
 * Opens an OpenAL output or a loopback mixer, and plays clips on numbered voices for their
 * sources. The open functions return a device in every case, a failure giving a silent one whose
 * null context_ makes the voice calls return at once. A play goes from CreateVoice to StartVoice,
 * which has BufferFor decode and upload the clip the first time and reuse that buffer afterwards.
 * Three maps tie this together: buffers_ keeps each uploaded clip with its level curve, owners_
 * says which source holds which voices, and playing_ points from a voice into buffers_ so that
 * VoiceLevel can look up loudness. The destructor relies on owners_ to tell the sources that their
 * voices are gone.
 */
#include "engine/audio/AudioDevice.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"

namespace engine {

std::unique_ptr<AudioDevice> AudioDevice::OpenSilent(std::string reason) {
  std::unique_ptr<AudioDevice> device(new AudioDevice());
  // An empty reason is replaced, since an empty SilentReason stands for a device that is not
  // silent.
  device->silentReason_ = reason.empty() ? "silent" : std::move(reason);
  return device;
}

std::unique_ptr<AudioDevice> AudioDevice::OpenOnStart(Opener open) {
  std::unique_ptr<AudioDevice> device = OpenSilent("the sound output is not started yet");
  device->opener_ = std::move(open);
  return device;
}

// Sources hold a plain pointer to this object, so the opened device's state is moved into it
// rather than the object being replaced.
void AudioDevice::Start() {
  if (!opener_) return;
  // The opener is cleared before it runs, so a second Start does nothing, even when the first one
  // failed to open an output.
  const Opener open = std::move(opener_);
  opener_ = nullptr;
  std::unique_ptr<AudioDevice> opened = open();
  if (!opened) return;
  // While silent nothing made a voice or a buffer here, so the opened device's state is all.
  device_ = std::exchange(opened->device_, nullptr);
  // Taking the context out leaves `opened` with a null one, so its destructor returns at once and
  // does not close the output now held here.
  context_ = std::exchange(opened->context_, nullptr);
  render_ = opened->render_;
  loopback_ = opened->loopback_;
  sampleRate_ = opened->sampleRate_;
  channels_ = opened->channels_;
  silentReason_ = opened->silentReason_;
}

namespace {

// A variable set to an empty string counts as not set.
bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// Whether the kernel's sound system has a playback device ("pcmC0D0p" and the like).
bool HasAlsaPlaybackDevice() {
  std::error_code error;
  // With the error code passed, a missing /dev/snd gives an empty loop instead of an exception,
  // and the answer is false.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", error)) {
    const std::string name = entry.path().filename().string();
    // The prefix test comes first and also guarantees that the name is not empty when back() is
    // read. "pcmC0D0p" matches, while "pcmC0D0c" fails on its last letter.
    if (name.rfind("pcmC", 0) == 0 && name.back() == 'p') return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::OpenDefault(bool forceSilent) {
  if (forceSilent) return OpenSilent("sound is off for this run");
  // The sound library writes its own lines to standard error (a machine without a sound card
  // gets its back end's failure to open the device); the game says what that means once, below.
  // The library reads these variables when it is first called, so they hold from here; values
  // set outside are kept.
  if (!IsSet("ALSOFT_LOGLEVEL")) setenv("ALSOFT_LOGLEVEL", "0", 1);
  // Without a playback device of the kernel's sound system, the ALSA library has no card to open
  // and writes lines of its own while it tries, which the log level above does not reach: the
  // sound library leaves that back end out (a sound server is still tried first).
  if (!IsSet("ALSOFT_DRIVERS") && !HasAlsaPlaybackDevice()) setenv("ALSOFT_DRIVERS", "-alsa", 1);
  std::unique_ptr<AudioDevice> device = Open(nullptr);
  if (device->IsSilent())
    Log(LogLevel::Warning) << "popfield: " << device->SilentReason()
                           << "; the game plays without sound\n";
  return device;
}

std::unique_ptr<AudioDevice> AudioDevice::OpenNamed(const std::string& name) {
  return Open(name.c_str());
}

namespace {

// Asks for the output limiter where the library has it (the browser's has not; there the
// attribute is left out rather than refused).
bool HasOutputLimiter(ALCdevice* device) {
#ifdef ALC_OUTPUT_LIMITER_SOFT
  return alcIsExtensionPresent(device, "ALC_SOFT_output_limiter") == ALC_TRUE;
#else
  (void)device;
  return false;
#endif
}

// Appends a key and its value; the caller adds the closing 0 after the last pair.
void AddLimiter(ALCdevice* device, std::vector<ALCint>& attributes) {
#ifdef ALC_OUTPUT_LIMITER_SOFT
  if (HasOutputLimiter(device))
    attributes.insert(attributes.end(), {ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE});
#else
  (void)device;
  (void)attributes;
#endif
}

}  // namespace

// A null name asks the library for its default device. Each failure after the device is open
// closes it again before returning a silent one.
std::unique_ptr<AudioDevice> AudioDevice::Open(const char* name) {
  ALCdevice* alDevice = alcOpenDevice(name);
  if (!alDevice) return OpenSilent("no sound output device could be opened");
  std::vector<ALCint> attributes;
  AddLimiter(alDevice, attributes);
  attributes.push_back(0);
  ALCcontext* context = alcCreateContext(alDevice, attributes.data());
  if (!context) {
    alcCloseDevice(alDevice);
    return OpenSilent("the sound output device refused a mixing context");
  }
  std::unique_ptr<AudioDevice> device(new AudioDevice());
  device->device_ = alDevice;
  device->context_ = context;
  ALCint rate = 0;
  // The device chooses its own mixing rate here, so it is read back once the context exists.
  alcGetIntegerv(alDevice, ALC_FREQUENCY, 1, &rate);
  device->sampleRate_ = rate;
  device->MakeCurrent();
  return device;
}

std::unique_ptr<AudioDevice> AudioDevice::OpenLoopback(int sampleRate, int channels) {
  return OpenLoopbackWith(sampleRate, channels, false);
}

std::unique_ptr<AudioDevice> AudioDevice::OpenLimitedLoopback(int sampleRate, int channels) {
  return OpenLoopbackWith(sampleRate, channels, true);
}

std::unique_ptr<AudioDevice> AudioDevice::OpenLoopbackWith(int sampleRate, int channels,
                                                           bool limited) {
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
    return OpenSilent("the sound library has no loopback rendering");
  // Extension functions are fetched by name at run time, and one that is absent comes back as
  // null, which is checked before the first call.
  auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
      alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
      alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
  auto render =
      reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!open || !supported || !render) return OpenSilent("the loopback functions are missing");
  // A count other than 1 is treated as stereo, both here and in channels_ below, so that Render
  // sizes its memory to match what the library writes.
  const ALCint layout = channels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT;
  ALCdevice* alDevice = open(nullptr);
  if (!alDevice) return OpenSilent("no loopback device could be opened");
  if (!supported(alDevice, sampleRate, layout, ALC_FLOAT_SOFT)) {
    alcCloseDevice(alDevice);
    return OpenSilent("the loopback device cannot render that format");
  }
  std::vector<ALCint> attributes = {ALC_FORMAT_CHANNELS_SOFT, layout,        ALC_FORMAT_TYPE_SOFT,
                                    ALC_FLOAT_SOFT,           ALC_FREQUENCY, sampleRate};
  if (limited) {
    if (!HasOutputLimiter(alDevice)) {
      alcCloseDevice(alDevice);
      return OpenSilent("the sound library has no output limiter");
    }
    AddLimiter(alDevice, attributes);
  } else {
#ifdef ALC_OUTPUT_LIMITER_SOFT
    // A float mix is left unlimited by default; said here so that it stays so.
    if (HasOutputLimiter(alDevice))
      attributes.insert(attributes.end(), {ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE});
#endif
  }
  attributes.push_back(0);
  ALCcontext* context = alcCreateContext(alDevice, attributes.data());
  if (!context) {
    alcCloseDevice(alDevice);
    return OpenSilent("the loopback device refused a mixing context");
  }
  std::unique_ptr<AudioDevice> device(new AudioDevice());
  device->device_ = alDevice;
  device->context_ = context;
  device->render_ = render;
  device->loopback_ = true;
  device->sampleRate_ = sampleRate;
  device->channels_ = channels == 1 ? 1 : 2;
  device->MakeCurrent();
  return device;
}

// The order matters: OpenAL refuses to delete a buffer that a source still uses, so voices go
// before buffers, and the context goes before its device.
AudioDevice::~AudioDevice() {
  if (!context_) return;
  MakeCurrent();
  // Sources still holding voices hear of it, so they never reach a device that is gone.
  for (auto& [owner, voices] : owners_) {
    for (unsigned voice : voices) {
      alSourceStop(voice);
      alDeleteSources(1, &voice);
    }
    // ForgetDevice only clears the source's own fields and does not call DestroyVoice, which would
    // erase from owners_ while this loop walks it.
    owner->ForgetDevice();
  }
  owners_.clear();
  for (auto& [clip, buffer] : buffers_) alDeleteBuffers(1, &buffer.id);
  buffers_.clear();
  // A context must not be current when it is destroyed. Another living device makes its own
  // current again at its next call.
  if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
  alcDestroyContext(context_);
  alcCloseDevice(device_);
}

void AudioDevice::MakeCurrent() {
  // Several devices may live at once (tests); AL calls go to whichever context is current.
  if (context_ && alcGetCurrentContext() != context_) alcMakeContextCurrent(context_);
}

std::vector<float> AudioDevice::Render(int frames) {
  // The vector starts as zeros, which is the silence returned when there is nothing to render. 480
  // frames in stereo give 960 floats, and a negative count gives an empty vector.
  std::vector<float> out(static_cast<size_t>(std::max(frames, 0)) * static_cast<size_t>(channels_));
  if (render_ && frames > 0) render_(device_, out.data(), frames);
  return out;
}

unsigned AudioDevice::CreateVoice(AudioSource& owner) {
  if (!context_) return 0;
  MakeCurrent();
  // OpenAL keeps an error until it is read, so reading it here makes the check below speak of
  // alGenSources alone.
  alGetError();
  ALuint voice = 0;
  alGenSources(1, &voice);
  if (alGetError() != AL_NO_ERROR) return 0;
  // Effects are heard as they are, wherever the listener stands.
  alSourcei(voice, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(voice, AL_POSITION, 0, 0, 0);
  alSourcef(voice, AL_ROLLOFF_FACTOR, 0);
  owners_[&owner].push_back(voice);
  return voice;
}

// Deletes a voice only if this source holds it, so a stale or repeated id does nothing.
void AudioDevice::DestroyVoice(AudioSource& owner, unsigned voice) {
  auto found = owners_.find(&owner);
  if (!context_ || voice == 0 || found == owners_.end()) return;
  auto& voices = found->second;
  auto it = std::find(voices.begin(), voices.end(), voice);
  if (it == voices.end()) return;
  voices.erase(it);
  // An entry with no voices is dropped, so a source that has released all of its voices can be
  // destroyed without leaving its address in owners_.
  if (voices.empty()) owners_.erase(found);
  // OpenAL may hand out a deleted id again, and the new voice must not inherit the old one's level
  // curve.
  playing_.erase(voice);
  MakeCurrent();
  ALuint id = voice;
  alSourceStop(id);
  alDeleteSources(1, &id);
}

// Returns the clip's buffer, or 0 when it has no frames or the upload fails. The context must
// already be current, as StartVoice sees to. Buffers stay until the device is destroyed.
unsigned AudioDevice::BufferFor(const std::shared_ptr<const AudioClip>& clip) {
  // A clip loaded undecoded is decoded when it is first heard.
  if (clip) clip->Decode();
  if (!clip || clip->FrameCount() == 0 || (clip->channels != 1 && clip->channels != 2)) return 0;
  if (auto found = buffers_.find(clip.get()); found != buffers_.end()) return found->second.id;
  alGetError();
  ALuint id = 0;
  alGenBuffers(1, &id);
  if (alGetError() != AL_NO_ERROR) return 0;
  const ALenum format = clip->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
  const size_t frames = clip->FrameCount();
  alBufferData(id, format, clip->samples.data(),
               static_cast<ALsizei>(frames * static_cast<size_t>(clip->channels) * sizeof(int16_t)),
               clip->sampleRate);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &id);
    return 0;
  }
  // An unordered_map does not move its elements when it grows, so the pointers playing_ holds into
  // it stay good as clips are added.
  Buffer& made = buffers_.emplace(clip.get(), Buffer{clip, id, {}}).first->second;
  const size_t channels = static_cast<size_t>(clip->channels);
  // The last block may be short and is averaged over its own length: 2500 frames give three
  // levels, the last over 452 frames. Both channels of a stereo clip go into one sum.
  for (size_t from = 0; from < frames; from += kLevelBlock) {
    const size_t to = std::min(frames, from + kLevelBlock);
    double sum = 0;
    for (size_t i = from * channels; i < to * channels; ++i) {
      const double v = clip->samples[i] / 32768.0;
      sum += v * v;
    }
    made.levels.push_back(
        static_cast<float>(std::sqrt(sum / static_cast<double>((to - from) * channels))));
  }
  return id;
}

bool AudioDevice::StartVoice(unsigned voice, const std::shared_ptr<const AudioClip>& clip,
                             float gain, float pitch, bool loop) {
  if (!context_ || voice == 0) return false;
  MakeCurrent();
  // Fetched before the voice is touched, so a clip without a buffer leaves the voice playing what
  // it had.
  const ALuint buffer = BufferFor(clip);
  if (buffer == 0) return false;
  alGetError();
  // OpenAL refuses a new buffer on a source that is playing or paused, so the voice is stopped
  // first.
  alSourceStop(voice);
  alSourcei(voice, AL_BUFFER, static_cast<ALint>(buffer));
  alSourcef(voice, AL_GAIN, gain);
  alSourcef(voice, AL_PITCH, pitch);
  alSourcei(voice, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  alSourcePlay(voice);
  if (alGetError() != AL_NO_ERROR) return false;
  playing_[voice] = &buffers_.find(clip.get())->second;
  return true;
}

void AudioDevice::PauseVoice(unsigned voice) {
  if (!context_ || voice == 0) return;
  MakeCurrent();
  ALint state = AL_STOPPED;
  alGetSourcei(voice, AL_SOURCE_STATE, &state);
  if (state == AL_PLAYING) alSourcePause(voice);
}

void AudioDevice::ResumeVoice(unsigned voice) {
  if (!context_ || voice == 0) return;
  MakeCurrent();
  ALint state = AL_STOPPED;
  alGetSourcei(voice, AL_SOURCE_STATE, &state);
  // Only a paused voice is resumed, because alSourcePlay on a playing or stopped one would start
  // it again from the beginning.
  if (state == AL_PAUSED) alSourcePlay(voice);
}

void AudioDevice::SetVoiceGain(unsigned voice, float gain) {
  if (!context_ || voice == 0) return;
  MakeCurrent();
  alSourcef(voice, AL_GAIN, gain);
}

bool AudioDevice::IsVoicePaused(unsigned voice) {
  if (!context_ || voice == 0) return false;
  MakeCurrent();
  ALint state = AL_STOPPED;
  alGetSourcei(voice, AL_SOURCE_STATE, &state);
  return state == AL_PAUSED;
}

float AudioDevice::VoiceLevel(unsigned voice) {
  if (!context_ || voice == 0) return 0;
  const auto found = playing_.find(voice);
  if (found == playing_.end() || found->second->levels.empty()) return 0;
  MakeCurrent();
  ALint state = AL_STOPPED;
  alGetSourcei(voice, AL_SOURCE_STATE, &state);
  // playing_ keeps its entry after a voice stops or runs out, so the state decides whether there
  // is anything to hear.
  if (state != AL_PLAYING && state != AL_PAUSED) return 0;
  ALint offset = 0;
  ALfloat gain = 0;
  alGetSourcei(voice, AL_SAMPLE_OFFSET, &offset);
  alGetSourcef(voice, AL_GAIN, &gain);
  const std::vector<float>& levels = found->second->levels;
  // The offset counts frames. With gain 0.5 at offset 1500 the block is 1, and a level of 0.2
  // there gives 0.1. The upper bound keeps an offset at the very end of the clip on the last
  // block.
  const size_t block =
      std::min(static_cast<size_t>(std::max(offset, 0)) / kLevelBlock, levels.size() - 1);
  return gain * levels[block];
}

void AudioDevice::StopVoice(unsigned voice) {
  if (!context_ || voice == 0) return;
  MakeCurrent();
  // The voice itself survives and can be started again; only DestroyVoice gives it back.
  alSourceStop(voice);
}

bool AudioDevice::IsVoicePlaying(unsigned voice) {
  if (!context_ || voice == 0) return false;
  MakeCurrent();
  ALint state = AL_STOPPED;
  alGetSourcei(voice, AL_SOURCE_STATE, &state);
  // A held voice counts as playing, so AudioSource does not take it for a free one.
  return state == AL_PLAYING || state == AL_PAUSED;
}

}  // namespace engine
