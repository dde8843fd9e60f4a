// A sound asset: PCM samples in memory, loaded from a WAV or an Ogg Vorbis file and shared
// through the asset library. Clips know nothing of any device; a device uploads a clip when it
// first plays it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/LoadResult.h"

namespace engine {

class AssetLibrary;

struct AudioClip {
  std::string id;
  int sampleRate = 44100;
  int channels = 1;  // 1 or 2
  // Interleaved frames. A clip loaded to be decoded when first heard (AudioDecoding::WhenPlayed)
  // has none until Decode fills them, once, on the main thread; they never change after that.
  mutable std::vector<int16_t> samples;
  // Such a clip's Ogg Vorbis image until Decode, and the name its one line of a fault gives.
  mutable std::shared_ptr<const std::vector<unsigned char>> encoded;
  std::string encodedName;

  // Decodes the image of a clip loaded undecoded; nothing for any other clip. A stream found
  // damaged only while decoding is told in one line on the log and leaves the clip silent.
  void Decode() const;

  size_t FrameCount() const {
    return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0;
  }
  double Duration() const {
    return sampleRate > 0 ? static_cast<double>(FrameCount()) / sampleRate : 0.0;
  }
};

// Reads an uncompressed PCM WAV image (8 or 16 bits, mono or stereo). `name` names the file in
// messages. A damaged image gives one line saying what is wrong, never a partial clip.
LoadResult<AudioClip> ParseWav(std::span<const unsigned char> bytes, const std::string& name);
LoadResult<AudioClip> LoadWavFile(const std::filesystem::path& file);

// Reads an Ogg Vorbis image (mono or stereo), decoded in full to 16-bit samples: the browser
// build ships its sounds so, a tenth of their WAV size. A damaged image gives one line, never a
// partial clip.
LoadResult<AudioClip> ParseOggVorbis(std::span<const unsigned char> bytes, const std::string& name);

// Either kind, told apart by the image's first bytes (an Ogg page starts with "OggS"; anything
// else is read as WAV).
LoadResult<AudioClip> ParseAudio(std::span<const unsigned char> bytes, const std::string& name);
LoadResult<AudioClip> LoadAudioFile(const std::filesystem::path& file);

// When a clip list's Ogg Vorbis clips are decoded: at once, every check made before the list is
// read, or when each is first played (a page's start does not wait for sounds no one hears
// before the first touch). Decoded when played, a file's pages and its format (Vorbis, channels,
// rate) are still checked at once, with the same lines; only a stream damaged inside its
// codebooks or its audio is found when it is decoded.
enum class AudioDecoding { AtLoad, WhenPlayed };

// Reads a clip list {"sounds": [{"id": "pop_1", "file": "sounds/pop_1.wav"}]} and registers each
// clip (WAV or Ogg Vorbis) in `assets` under its id. Files are relative to the list's folder and
// must stay inside it (no absolute paths, no ".."). Stops at the first fault, which names the list,
// the entry and why.
LoadResult<void> LoadAudioClips(const std::filesystem::path& listFile, AssetLibrary& assets,
                                AudioDecoding decoding = AudioDecoding::AtLoad);

}  // namespace engine
