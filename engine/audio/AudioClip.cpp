#include "engine/audio/AudioClip.h"

#include <climits>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

// The decoder's implementation is compiled into the stb library the game links.
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include "engine/assets/AssetLibrary.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Little-endian, as WAV stores its numbers. No bounds are checked here, so the caller must know
// that at + 1 lies inside b.
uint16_t U16(std::span<const unsigned char> b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
uint32_t U32(std::span<const unsigned char> b, size_t at) {
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
bool Tag(std::span<const unsigned char> b, size_t at, const char (&tag)[5]) {
  for (size_t i = 0; i < 4; ++i)
    if (b[at + i] != static_cast<unsigned char>(tag[i])) return false;
  return true;
}

struct Format {
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint16_t blockAlign = 0;
  uint16_t bits = 0;
};

// The reason the format chunk cannot be played, or nothing when it can.
std::optional<std::string> ReadFormat(std::span<const unsigned char> chunk, Format& out) {
  if (chunk.size() < 16) return "the fmt chunk is too short";
  uint16_t tag = U16(chunk, 0);
  // The extensible layout keeps the real format code in the first two bytes of its sub-format, at
  // offset 24; a shorter chunk keeps the extensible tag and is refused below.
  if (tag == kFormatExtensible && chunk.size() >= 40) tag = U16(chunk, 24);  // sub-format
  if (tag != kFormatPcm)
    return "only uncompressed PCM is supported (format " + std::to_string(tag) + ")";
  out.channels = U16(chunk, 2);
  out.sampleRate = U32(chunk, 4);
  out.blockAlign = U16(chunk, 12);
  out.bits = U16(chunk, 14);
  if (out.channels != 1 && out.channels != 2)
    return "only mono or stereo is supported (" + std::to_string(out.channels) + " channels)";
  if (out.bits != 8 && out.bits != 16)
    return "only 8 or 16 bits per sample are supported (" + std::to_string(out.bits) + ")";
  if (out.sampleRate < 1000 || out.sampleRate > 384000)
    return "sample rate " + std::to_string(out.sampleRate) + " is out of range";
  // With channels and bits already limited, this leaves blockAlign between 1 and 4 (stereo at 16
  // bits: 2 * 16 / 8 = 4), so ParseWav can divide by it.
  if (out.blockAlign != out.channels * out.bits / 8)
    return "the block size does not match the format";
  return std::nullopt;
}

LoadError Fail(const std::string& name, const std::string& what) {
  return {name + ": " + what};
}

// Relative, and no step out of the folder it is relative to.
bool StaysInside(const std::filesystem::path& relative) {
  // On Windows a path such as C:pop.wav has a root name without being absolute, hence the separate
  // test.
  if (relative.empty() || relative.is_absolute() || relative.has_root_name()) return false;
  // Whole path parts are compared: a..b.wav passes, while a/../b.wav is refused even though it
  // would end up inside.
  for (const auto& part : relative)
    if (part == "..") return false;
  return true;
}

// The whole file, or the reason it cannot be read.
LoadResult<std::vector<unsigned char>> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Fail(file.string(), "cannot be opened");
  // In pieces rather than a character at a time through the stream's iterator, which took a
  // page's start some milliseconds for the game's dozen sounds.
  std::vector<unsigned char> bytes;
  std::vector<char> chunk(64 * 1024);
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0)
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + in.gcount());
  if (in.bad()) return Fail(file.string(), "cannot be read");
  return bytes;
}

// Walks the Ogg pages from the first to the last: each page must start where the one before it
// ended, end inside the file, and the last one must close the stream. A file cut short (or
// padded with something else) is found here, before the decoder would hand back what it could.
std::optional<std::string> CheckOggPages(std::span<const unsigned char> b) {
  constexpr size_t kHeader = 27;  // "OggS", version, flags, position, serial, number, checksum,
                                  // segment count
  constexpr unsigned char kLastPage = 0x04;
  size_t at = 0;
  bool last = false;
  while (at < b.size()) {
    if (last) return "data follows the stream's last page";
    if (b.size() - at < kHeader || !Tag(b, at, "OggS"))
      return "no Ogg page at byte " + std::to_string(at);
    const size_t segments = b[at + 26];
    if (b.size() - at - kHeader < segments)
      return "the Ogg page at byte " + std::to_string(at) + " runs past the end of the file";
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += b[at + kHeader + i];
    const size_t end = at + kHeader + segments + body;
    if (end > b.size())
      return "the Ogg page at byte " + std::to_string(at) + " runs past the end of the file";
    last = (b[at + 5] & kLastPage) != 0;
    at = end;
  }
  if (!last) return "the stream has no last page (the file is cut short)";
  return std::nullopt;
}

struct VorbisCloser {
  void operator()(stb_vorbis* v) const { stb_vorbis_close(v); }
};

// What the decoder's error code means for a file of the game's.
std::string VorbisProblem(int error) {
  switch (error) {
    case VORBIS_outofmem:
      return "out of memory while decoding";
    case VORBIS_feature_not_supported:
      return "uses a Vorbis feature the decoder lacks (floor 0)";
    case VORBIS_too_many_channels:
      return "has too many channels";
    case VORBIS_unexpected_eof:
    case VORBIS_need_more_data:
      return "ends inside its headers";
    default:
      return "is not a valid Ogg Vorbis stream (decoder error " + std::to_string(error) + ")";
  }
}

struct ClipEntry {
  std::string id;
  std::string file;
};

void LoadClipEntry(FieldReader& r, ClipEntry& e) {
  r.Require("id", e.id);
  r.Check(!e.id.empty(), "id", "must not be empty");
  r.Require("file", e.file);
}

}  // namespace

LoadResult<AudioClip> ParseWav(std::span<const unsigned char> bytes, const std::string& name) {
  if (bytes.size() < 12 || !Tag(bytes, 0, "RIFF") || !Tag(bytes, 8, "WAVE"))
    return Fail(name, "not a WAV file");
  std::optional<Format> format;
  std::optional<std::span<const unsigned char>> data;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const uint32_t size = U32(bytes, at + 4);
    const size_t body = at + 8;
    // Compared with the bytes left rather than by adding size to body, a sum that could wrap where
    // size_t is 32 bits.
    if (size > bytes.size() - body) {
      std::string chunk(reinterpret_cast<const char*>(bytes.data() + at), 4);
      for (char& c : chunk)
        if (c < 0x20 || c > 0x7E) c = '?';  // a damaged tag stays readable in the message
      return Fail(name, "the \"" + chunk + "\" chunk runs past the end of the file");
    }
    const auto chunk = bytes.subspan(body, size);
    if (Tag(bytes, at, "fmt ") && !format) {
      Format f;
      if (auto why = ReadFormat(chunk, f)) return Fail(name, *why);
      format = f;
    } else if (Tag(bytes, at, "data") && !data) {
      data = chunk;
    }
    // A 5-byte body at 20 puts the next header at 26. If the last pad byte is absent, at lands one
    // past the end and the loop stops.
    at = body + size + (size & 1u);  // chunks are padded to an even size
  }
  if (!format) return Fail(name, "no fmt chunk");
  if (!data) return Fail(name, "no data chunk");
  if (data->size() % format->blockAlign != 0)
    return Fail(name, "the data chunk ends inside a frame");

  AudioClip clip;
  clip.sampleRate = static_cast<int>(format->sampleRate);
  clip.channels = format->channels;
  const size_t count = data->size() / (format->bits / 8u);
  clip.samples.resize(count);
  for (size_t i = 0; i < count; ++i) {
    // 8-bit WAV samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
    // 32512. 16-bit ones are already signed, so their bits are kept.
    clip.samples[i] = format->bits == 8 ? static_cast<int16_t>(((*data)[i] - 128) * 256)
                                        : static_cast<int16_t>(U16(*data, i * 2));
  }
  return clip;
}

LoadResult<AudioClip> LoadWavFile(const std::filesystem::path& file) {
  auto bytes = ReadBytes(file);
  if (!bytes) return bytes.Error();
  return ParseWav(*bytes, file.string());
}

namespace {

// The checks of an Ogg Vorbis image that need no decoding (its pages, its headers, channels and
// rate), and its stream opened for decoding, or the one line of what is wrong.
LoadResult<std::unique_ptr<stb_vorbis, VorbisCloser>> OpenOggVorbis(
    std::span<const unsigned char> bytes, const std::string& name) {
  if (bytes.size() < 4 || !Tag(bytes, 0, "OggS")) return Fail(name, "not an Ogg file");
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return Fail(name, "is too large");
  if (auto why = CheckOggPages(bytes)) return Fail(name, *why);
  int error = VORBIS__no_error;
  std::unique_ptr<stb_vorbis, VorbisCloser> stream(
      stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &error, nullptr));
  if (!stream) return Fail(name, VorbisProblem(error));
  const stb_vorbis_info info = stb_vorbis_get_info(stream.get());
  if (info.channels != 1 && info.channels != 2)
    return Fail(
        name, "only mono or stereo is supported (" + std::to_string(info.channels) + " channels)");
  if (info.sample_rate < 1000 || info.sample_rate > 384000)
    return Fail(name, "sample rate " + std::to_string(info.sample_rate) + " is out of range");
  return stream;
}

}  // namespace

LoadResult<AudioClip> ParseOggVorbis(std::span<const unsigned char> bytes,
                                     const std::string& name) {
  auto opened = OpenOggVorbis(bytes, name);
  if (!opened) return opened.Error();
  stb_vorbis* stream = opened->get();
  const stb_vorbis_info info = stb_vorbis_get_info(stream);

  AudioClip clip;
  clip.sampleRate = static_cast<int>(info.sample_rate);
  clip.channels = info.channels;
  // The last page's position is the stream's length; it sizes the buffer once and checks that
  // the decoder reached the end.
  const unsigned int expected = stb_vorbis_stream_length_in_samples(stream);
  constexpr int kChunkFrames = 4096;
  size_t frames = 0;
  clip.samples.resize(static_cast<size_t>(kChunkFrames) * info.channels);
  for (;;) {
    if (clip.samples.size() < (frames + kChunkFrames) * info.channels)
      clip.samples.resize(clip.samples.size() * 2);
    const int got = stb_vorbis_get_frame_short_interleaved(
        stream, info.channels, clip.samples.data() + frames * info.channels,
        kChunkFrames * info.channels);
    if (got <= 0) break;
    frames += static_cast<size_t>(got);
  }
  clip.samples.resize(frames * info.channels);
  if (frames == 0) return Fail(name, "holds no audio");
  if (expected != 0 && frames < expected)
    return Fail(name, "the Vorbis stream is damaged: " + std::to_string(frames) + " of " +
                          std::to_string(expected) + " frames decoded");
  return clip;
}

void AudioClip::Decode() const {
  if (!encoded) return;
  const std::shared_ptr<const std::vector<unsigned char>> image = std::move(encoded);
  encoded.reset();
  auto decoded = ParseOggVorbis(*image, encodedName);
  if (!decoded) {
    Log(LogLevel::Error) << "popfield: " << decoded.Error().message << "; the sound stays silent\n";
    return;
  }
  samples = std::move(decoded->samples);
}

LoadResult<AudioClip> ParseAudio(std::span<const unsigned char> bytes, const std::string& name) {
  if (bytes.size() >= 4 && Tag(bytes, 0, "OggS")) return ParseOggVorbis(bytes, name);
  return ParseWav(bytes, name);
}

LoadResult<AudioClip> LoadAudioFile(const std::filesystem::path& file) {
  auto bytes = ReadBytes(file);
  if (!bytes) return bytes.Error();
  return ParseAudio(*bytes, file.string());
}

namespace {

// The stream's format from its identification header, the first page's packet ("\x01vorbis",
// version 0, channels, rate), read without the decoder: opening a stream builds its codebooks,
// which costs about what decoding a short sound does. Pages already checked.
std::optional<std::string> ReadVorbisFormat(std::span<const unsigned char> b, AudioClip& clip) {
  constexpr size_t kHeader = 27;
  const size_t packet = kHeader + b[26];
  constexpr size_t kNeeded = 16;  // type, "vorbis", version, channels, rate
  if (b.size() < packet + kNeeded || b[packet] != 1 || b[packet + 1] != 'v' ||
      b[packet + 2] != 'o' || b[packet + 3] != 'r' || b[packet + 4] != 'b' ||
      b[packet + 5] != 'i' || b[packet + 6] != 's')
    return "is not a valid Ogg Vorbis stream (no Vorbis identification header)";
  const auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
  };
  if (u32(packet + 7) != 0) return "is not a valid Ogg Vorbis stream (an unknown version)";
  const int channels = b[packet + 11];
  const uint32_t rate = u32(packet + 12);
  if (channels != 1 && channels != 2)
    return "only mono or stereo is supported (" + std::to_string(channels) + " channels)";
  if (rate < 1000 || rate > 384000)
    return "sample rate " + std::to_string(rate) + " is out of range";
  clip.channels = channels;
  clip.sampleRate = static_cast<int>(rate);
  return std::nullopt;
}

// An Ogg Vorbis file checked as far as it can be without decoding it (its pages, its format),
// kept encoded for AudioClip::Decode; any other file read in full.
LoadResult<AudioClip> LoadUndecoded(const std::filesystem::path& file) {
  auto bytes = ReadBytes(file);
  if (!bytes) return bytes.Error();
  const std::string name = file.string();
  if (bytes->size() < 4 || !Tag(*bytes, 0, "OggS")) return ParseWav(*bytes, name);
  if (bytes->size() > static_cast<size_t>(INT_MAX)) return Fail(name, "is too large");
  if (auto why = CheckOggPages(*bytes)) return Fail(name, *why);
  AudioClip clip;
  if (auto why = ReadVorbisFormat(*bytes, clip)) return Fail(name, *why);
  clip.encodedName = name;
  clip.encoded = std::make_shared<const std::vector<unsigned char>>(std::move(*bytes));
  return clip;
}

}  // namespace

LoadResult<void> LoadAudioClips(const std::filesystem::path& listFile, AssetLibrary& assets,
                                AudioDecoding decoding) {
  auto document = LoadJsonFile(listFile);
  if (!document) return document.Error();
  ReadContext context(listFile.string(), &assets);
  FieldReader root(context, "", "", *document);
  std::vector<ClipEntry> entries;
  if (root.Ok() && !root.Has("sounds")) root.Fail("sounds", "missing");
  root.ReadList("sounds", entries, LoadClipEntry);
  root.Finish();
  const std::filesystem::path folder = listFile.parent_path();
  for (size_t i = 0; i < entries.size() && !context.Failed(); ++i) {
    const ClipEntry& entry = entries[i];
    const std::string label = "sounds[" + std::to_string(i) + "]";
    const std::filesystem::path relative(entry.file);
    if (!StaysInside(relative)) {
      root.Fail(label + ".file",
                "must be a path inside the assets folder, got \"" + entry.file + "\"");
      break;
    }
    auto clip = decoding == AudioDecoding::WhenPlayed ? LoadUndecoded(folder / relative)
                                                      : LoadAudioFile(folder / relative);
    if (!clip) {
      root.Fail(label + ".file", clip.Error().message);
      break;
    }
    clip->id = entry.id;
    if (!assets.Register<AudioClip>(entry.id, std::make_shared<const AudioClip>(std::move(*clip))))
      root.Fail(label + ".id", "the id \"" + entry.id + "\" is used twice");
  }
  return context.Result();
}

}  // namespace engine
