/*
 * Checks that sound files become clips with the right samples, and that damaged ones are refused
 * with a message naming the file. WAV bytes are assembled in memory and Ogg bytes come from
 * fixtures; the damaged inputs are mostly good ones with one thing altered. The parser tests hand
 * these bytes straight to the parse functions. The clip list tests write them to a temporary
 * folder beside a JSON list, load that list into an AssetLibrary and look the clips up by id. The
 * last test compares decoding at load with decoding on demand, where a clip has its format first
 * and its frames only after Decode().
 */
#include "engine/audio/AudioClip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../support/TempDir.h"
#include "engine/assets/AssetLibrary.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

using Bytes = std::vector<unsigned char>;

// Low byte first, as WAV stores its numbers: 22050 (0x5622) goes in as 0x22, 0x56. Bits above the
// sixteenth are dropped.
void Put16(Bytes& b, uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// Takes exactly four characters and no terminator, so a shorter name needs its padding written
// out, as in "fmt ".
void PutTag(Bytes& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(tag[i]));
}

// The defaults describe a valid file, so a test changes just the fields it is about. The data is
// not adapted to the other fields: a test that changes channels or bits must also supply bytes
// that make whole frames, unless a ragged end is its point.
struct WavSpec {
  uint16_t format = 1;
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
  Bytes data = {0x01, 0x00, 0xFF, 0x7F, 0x00, 0x80, 0xFF, 0xFF};  // 1, 32767, -32768, -1
  bool extraChunkFirst = false;  // an odd-sized chunk before the format, padded to even
};

// The body is built first because the RIFF size counts everything after itself, "WAVE" included.
// The default spec gives a body of 4 + (8 + 16) + (8 + 8) = 44 bytes and a file of 52. Tests that
// cut or patch the result rely on this layout. An odd-sized data chunk gets no pad byte.
Bytes Wav(const WavSpec& spec) {
  Bytes body;
  PutTag(body, "WAVE");
  if (spec.extraChunkFirst) {
    PutTag(body, "LIST");
    // The size leaves out the pad byte, so a reader must skip four bytes, not three, to land on
    // "fmt ".
    Put32(body, 3);
    body.insert(body.end(), {'a', 'b', 'c', 0});  // three bytes and the pad byte
  }
  PutTag(body, "fmt ");
  Put32(body, 16);
  Put16(body, spec.format);
  Put16(body, spec.channels);
  Put32(body, spec.rate);
  // Bytes per second, then bytes per frame: 22050 * 1 * 16 / 8 = 44100 and 1 * 16 / 8 = 2 for the
  // defaults.
  Put32(body, spec.rate * spec.channels * spec.bits / 8);
  Put16(body, spec.channels * spec.bits / 8);
  Put16(body, spec.bits);
  PutTag(body, "data");
  Put32(body, static_cast<uint32_t>(spec.data.size()));
  body.insert(body.end(), spec.data.begin(), spec.data.end());
  Bytes file;
  PutTag(file, "RIFF");
  Put32(file, static_cast<uint32_t>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

TEST(WavTest, ReadsSixteenAndEightBitPcm) {
  auto mono = ParseWav(Wav({}), "a.wav");
  ASSERT_TRUE(mono) << mono.Error().message;
  EXPECT_EQ(mono->sampleRate, 22050);
  EXPECT_EQ(mono->channels, 1);
  EXPECT_EQ(mono->samples, (std::vector<int16_t>{1, 32767, -32768, -1}));
  EXPECT_EQ(mono->FrameCount(), 4u);
  EXPECT_DOUBLE_EQ(mono->Duration(), 4.0 / 22050);

  WavSpec eight;
  eight.channels = 2;
  eight.bits = 8;
  eight.data = {128, 255, 0, 129};
  eight.extraChunkFirst = true;
  auto stereo = ParseWav(Wav(eight), "b.wav");
  ASSERT_TRUE(stereo) << stereo.Error().message;
  EXPECT_EQ(stereo->channels, 2);
  EXPECT_EQ(stereo->FrameCount(), 2u);
  // Eight-bit WAV samples are unsigned around 128 and are widened by (v - 128) * 256, so 128 is
  // silence, 255 becomes 32512 and 0 becomes -32768.
  EXPECT_EQ(stereo->samples, (std::vector<int16_t>{0, 127 * 256, -128 * 256, 256}));
}

TEST(WavTest, DamagedFilesGiveOneLineNamingTheFile) {
  struct Case {
    const char* what;
    Bytes bytes;
    const char* message;
  };
  WavSpec compressed;
  compressed.format = 3;
  WavSpec surround;
  surround.channels = 6;
  // Twelve bytes are one whole frame of six 16-bit samples, and the six below are two whole 24-bit
  // samples, so the data length gives no second reason to refuse either file.
  surround.data.resize(12);
  WavSpec deep;
  deep.bits = 24;
  deep.data.resize(6);
  WavSpec slow;
  slow.rate = 10;
  WavSpec ragged;
  // Nine bytes in frames of two leave one byte over.
  ragged.data.push_back(7);
  Bytes cut = Wav({});
  // The data chunk still claims eight bytes but only five remain.
  cut.resize(cut.size() - 3);
  Bytes noData = Wav({});
  // Keeps the RIFF header (12), the fmt chunk's header (8) and its body (16), and drops everything
  // from "data" on.
  noData.resize(12 + 8 + 16);
  Bytes noFormat = {'R', 'I', 'F', 'F', 12,  0,   0, 0, 'W', 'A',
                    'V', 'E', 'd', 'a', 't', 'a', 0, 0, 0,   0};
  Bytes hugeChunk = Wav({});
  // Bytes 16 to 19 hold the fmt chunk's size, after the 12-byte RIFF header and the 4-byte tag. At
  // 0xFFFFFFFF, adding it to a position in 32 bits would wrap round and look as if it fitted.
  hugeChunk[16] = hugeChunk[17] = hugeChunk[18] = hugeChunk[19] = 0xFF;
  const Case cases[] = {
      {"empty", {}, "not a WAV file"},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, "not a WAV file"},
      {"float samples", Wav(compressed), "only uncompressed PCM"},
      {"six channels", Wav(surround), "mono or stereo"},
      {"24 bits", Wav(deep), "8 or 16 bits"},
      {"10 Hz", Wav(slow), "sample rate 10"},
      {"half a frame", Wav(ragged), "ends inside a frame"},
      {"cut short", cut, "\"data\" chunk runs past the end"},
      {"no data", noData, "no data chunk"},
      {"no format", noFormat, "no fmt chunk"},
      {"size past the end", hugeChunk, "\"fmt \" chunk runs past the end"},
  };
  for (const Case& c : cases) {
    auto clip = ParseWav(c.bytes, "sounds/x.wav");
    ASSERT_FALSE(clip) << c.what;
    // rfind with position 0 can match only at the very start, so this asks that the message begins
    // with the file's name.
    EXPECT_EQ(clip.Error().message.rfind("sounds/x.wav: ", 0), 0u) << clip.Error().message;
    EXPECT_NE(clip.Error().message.find(c.message), std::string::npos)
        << c.what << ": " << clip.Error().message;
  }
}

// Ogg Vorbis fixtures (tests/data/audio): a quarter second of 440 Hz at half of full scale,
// mono at 22,050 Hz, and stereo at 44,100 Hz with the right channel at a quarter.
Bytes Fixture(const std::string& name) {
  // A file that cannot be opened gives empty bytes, not an error, which is why the Ogg tests check
  // the size before they use it.
  std::ifstream in(std::string(POPFIELD_TEST_DATA_DIR) + "/audio/" + name, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Samples are interleaved, so a channel's values lie clip.channels apart. Ten times the log of the
// mean square is the RMS level in decibels relative to full scale: a sine at half scale has a mean
// square of 0.5 * 0.5 / 2 = 0.125, which is -9.03 dB. A clip without frames gives NaN, which fails
// the EXPECT_NEAR.
double RmsDb(const AudioClip& clip, int channel) {
  double sum = 0;
  const size_t frames = clip.FrameCount();
  for (size_t i = 0; i < frames; ++i) {
    const double v = clip.samples[i * clip.channels + channel] / 32768.0;
    sum += v * v;
  }
  return 10 * std::log10(sum / static_cast<double>(frames));
}

TEST(OggVorbisTest, DecodesToTheSourcesLengthAndLevel) {
  struct Case {
    const char* file;
    int rate;
    int channels;
    std::vector<double> rmsDb;  // per channel, of the source
  } cases[] = {
      {"tone_mono.ogg", 22050, 1, {-9.03}},
      {"tone_stereo.ogg", 44100, 2, {-9.03, -15.05}},
  };
  for (const Case& c : cases) {
    const Bytes bytes = Fixture(c.file);
    ASSERT_FALSE(bytes.empty()) << c.file;
    auto clip = ParseAudio(bytes, c.file);
    ASSERT_TRUE(clip) << clip.Error().message;
    EXPECT_EQ(clip->sampleRate, c.rate) << c.file;
    EXPECT_EQ(clip->channels, c.channels) << c.file;
    // Integer division: 22050 / 4 is 5512 and 44100 / 4 is 11025. The length must match exactly,
    // while the level below has a tolerance because Vorbis is lossy.
    EXPECT_EQ(clip->FrameCount(), static_cast<size_t>(c.rate / 4)) << c.file;
    for (int ch = 0; ch < c.channels; ++ch)
      EXPECT_NEAR(RmsDb(*clip, ch), c.rmsDb[ch], 0.25) << c.file << " channel " << ch;
  }
}

TEST(OggVorbisTest, DamagedFilesGiveOneLineNamingTheFile) {
  const Bytes good = Fixture("tone_mono.ogg");
  ASSERT_GT(good.size(), 100u);
  // The start of the last page: cutting there leaves whole pages without the stream's end.
  size_t lastPage = 0;
  // Starts at 1 to pass over the first page, so a result of 0 means no later page was found.
  for (size_t i = 1; i + 4 <= good.size(); ++i)
    if (good[i] == 'O' && good[i + 1] == 'g' && good[i + 2] == 'g' && good[i + 3] == 'S')
      lastPage = i;
  ASSERT_GT(lastPage, 0u);
  Bytes half(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  Bytes noLastPage(good.begin(), good.begin() + static_cast<long>(lastPage));
  Bytes trailing = good;
  trailing.insert(trailing.end(), {'j', 'u', 'n', 'k'});
  Bytes notVorbis = good;
  // The first page has a 27-byte header and one segment length, so its packet starts at 28. Byte 0
  // of the packet is the type and bytes 1 to 6 spell "vorbis", which makes offset 6 the final "s".
  notVorbis[28 + 6] = 'z';  // "\x01vorbis" in the first page's packet becomes "vorbiz"
  struct Case {
    const char* what;
    Bytes bytes;
    const char* message;
  } cases[] = {
      {"a page header only", Bytes{'O', 'g', 'g', 'S', 0, 2}, "no Ogg page at byte 0"},
      {"cut in half", half, "runs past the end of the file"},
      {"cut at a page", noLastPage, "no last page"},
      {"data after the end", trailing, "data follows the stream's last page"},
      {"another codec", notVorbis, "not a valid Ogg Vorbis stream"},
  };
  for (const Case& c : cases) {
    auto clip = ParseAudio(c.bytes, "sounds/x.ogg");
    ASSERT_FALSE(clip) << c.what;
    EXPECT_EQ(clip.Error().message.rfind("sounds/x.ogg: ", 0), 0u) << clip.Error().message;
    EXPECT_NE(clip.Error().message.find(c.message), std::string::npos)
        << c.what << ": " << clip.Error().message;
    EXPECT_EQ(clip.Error().message.find('\n'), std::string::npos) << clip.Error().message;
  }
  auto wav = ParseOggVorbis(Wav({}), "sounds/x.wav");
  ASSERT_FALSE(wav);
  EXPECT_NE(wav.Error().message.find("not an Ogg file"), std::string::npos);
}

// The list sits in assets/, and its "file" entries are relative to that folder, so "sounds/a.wav"
// means assets/sounds/a.wav. GoogleTest builds a new fixture for each test, so neither files nor
// clips carry over.
class ClipListTest : public ::testing::Test {
 protected:
  std::filesystem::path Write(const std::filesystem::path& name, const Bytes& bytes) {
    std::filesystem::create_directories((dir / name).parent_path());
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before the path is returned. Opening it also empties an existing file.
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return dir / name;
  }
  // The name is fixed, so each call replaces the previous list; load one before writing the next.
  std::filesystem::path WriteList(const std::string& json) {
    return Write("assets/sounds.json", Bytes(json.begin(), json.end()));
  }
  testsupport::TempDir dir;
  AssetLibrary assets;
};

TEST_F(ClipListTest, RegistersEveryClipUnderItsId) {
  Write("assets/sounds/a.wav", Wav({}));
  WavSpec stereo;
  stereo.channels = 2;
  Write("assets/sounds/b.wav", Wav(stereo));
  Write("assets/sounds/c.ogg", Fixture("tone_mono.ogg"));
  auto result = LoadAudioClips(WriteList(R"({"sounds": [
      {"id": "pop_1", "file": "sounds/a.wav"}, {"id": "boom", "file": "sounds/b.wav"},
      {"id": "tone", "file": "sounds/c.ogg"}]})"),
                               assets);
  ASSERT_TRUE(result) << result.Error().message;
  auto pop = assets.Find<AudioClip>("pop_1");
  auto boom = assets.Find<AudioClip>("boom");
  ASSERT_TRUE(pop && boom);
  EXPECT_EQ(pop->id, "pop_1");
  EXPECT_EQ(pop->FrameCount(), 4u);
  EXPECT_EQ(boom->channels, 2);
  auto tone = assets.Find<AudioClip>("tone");
  ASSERT_TRUE(tone);
  EXPECT_EQ(tone->FrameCount(), 22050u / 4);
}

TEST_F(ClipListTest, StopsAtTheFirstBadEntryWithOneMessage) {
  Write("assets/sounds/a.wav", Wav({}));
  // A valid WAV just outside the assets folder: "../secret.wav" names a real, readable sound, so
  // only the folder rule can refuse it.
  Write("secret.wav", Wav({}));
  Write("assets/sounds/bad.wav", Bytes{'n', 'o', 'p', 'e'});
  struct Case {
    std::string list;
    std::vector<std::string> parts;  // all in the message
  } cases[] = {
      {R"({"sounds": [{"id": "a", "file": "../secret.wav"}]})",
       {"sounds[0].file", "inside the assets folder"}},
      {R"({"sounds": [{"id": "a", "file": "/etc/passwd"}]})",
       {"sounds[0].file", "inside the assets folder"}},
      {R"({"sounds": [{"id": "a", "file": "sounds/a.wav"}, {"id": "b", "file": "sounds/none.wav"}]})",
       {"sounds[1].file", "none.wav", "cannot be opened"}},
      {R"({"sounds": [{"id": "a", "file": "sounds/bad.wav"}]})", {"bad.wav", "not a WAV file"}},
      {R"({"sounds": [{"id": "a", "file": "sounds/a.wav"}, {"id": "a", "file": "sounds/a.wav"}]})",
       {"sounds[1].id", "used twice"}},
      {R"({"sounds": [{"id": "a"}]})", {"file"}},
      {R"({"sound": []})", {"sounds"}},
      {R"({"sounds": [}})", {"sounds.json"}},
  };
  for (const Case& c : cases) {
    // A new library for each case, since an id "a" registered by one case could otherwise count as
    // a duplicate in the next.
    AssetLibrary fresh;
    auto result = LoadAudioClips(WriteList(c.list), fresh);
    ASSERT_FALSE(result) << c.list;
    const std::string& message = result.Error().message;
    EXPECT_NE(message.find("sounds.json"), std::string::npos) << message;
    for (const std::string& part : c.parts)
      EXPECT_NE(message.find(part), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  }
}

// The Ogg page checksum (polynomial 0x04c11db7, no reflection) over a page whose checksum field
// is zero, written into that field: a page edited by a test stays one the decoder reads.
void ResealOggPage(Bytes& bytes, size_t page) {
  // Byte 26 of a page counts its segments, and the table after the 27-byte header holds one length
  // for each; their sum gives the page's end. The caller must pass the offset of a whole page.
  const size_t segments = bytes[page + 26];
  size_t end = page + 27 + segments;
  for (size_t i = 0; i < segments; ++i) end += bytes[page + 27 + i];
  for (size_t i = 22; i < 26; ++i) bytes[page + i] = 0;
  uint32_t crc = 0;
  for (size_t i = page; i < end; ++i) {
    // Each byte enters at the top of the register and is shifted out highest bit first, which is
    // what "no reflection" means here. The finished value is stored low byte first.
    crc ^= static_cast<uint32_t>(bytes[i]) << 24;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
  }
  for (int i = 0; i < 4; ++i) bytes[page + 22 + i] = static_cast<unsigned char>(crc >> (8 * i));
}

// tone_mono.ogg whose last page claims twice the frames its packets hold: whole pages and good
// headers, found damaged only when its audio is decoded.
Bytes LongerThanItsAudio() {
  Bytes bytes = Fixture("tone_mono.ogg");
  size_t lastPage = 0;
  for (size_t i = 1; i + 4 <= bytes.size(); ++i)
    if (bytes[i] == 'O' && bytes[i + 1] == 'g' && bytes[i + 2] == 'g' && bytes[i + 3] == 'S')
      lastPage = i;
  uint64_t position = 0;
  // Bytes 6 to 13 of a page hold its position, a 64-bit count of frames with the low byte first.
  // It is read whole, doubled and written back so that carries between bytes come out right: 5512
  // becomes 11024.
  for (int i = 0; i < 8; ++i) position |= static_cast<uint64_t>(bytes[lastPage + 6 + i]) << (8 * i);
  position *= 2;
  for (int i = 0; i < 8; ++i)
    bytes[lastPage + 6 + i] = static_cast<unsigned char>(position >> (8 * i));
  // Without a fresh checksum the decoder would reject the page itself, and the mismatch with the
  // audio would never be reached.
  ResealOggPage(bytes, lastPage);
  return bytes;
}

TEST_F(ClipListTest, SoundsDecodedWhenPlayedAreCheckedAtLoadAndDecodedOnce) {
  Write("assets/sounds/a.wav", Wav({}));
  Write("assets/sounds/c.ogg", Fixture("tone_mono.ogg"));
  Write("assets/sounds/long.ogg", LongerThanItsAudio());
  const Bytes good = Fixture("tone_mono.ogg");
  Write("assets/sounds/cut.ogg", Bytes(good.begin(), good.begin() + 200));
  // The WAV comes first, so the Ogg entry is always sounds[1], the index the fault messages must
  // name.
  const auto list = [&](const char* file) {
    return WriteList(std::string(R"({"sounds": [{"id": "wav", "file": "sounds/a.wav"},)") +
                     R"({"id": "ogg", "file": "sounds/)" + file + R"("}]})");
  };
  Bytes notVorbis = good;
  notVorbis[28 + 6] = 'z';  // "\x01vorbis" in the first page's packet becomes "vorbiz"
  Write("assets/sounds/other.ogg", notVorbis);
  Bytes sixChannels = good;
  // The packet's type (1 byte), "vorbis" (6) and version (4) come before the channel count, which
  // puts it at offset 11.
  sixChannels[28 + 11] = 6;
  Write("assets/sounds/six.ogg", sixChannels);
  // A fault the file shows without decoding stops the load as it always did.
  const std::pair<const char*, const char*> faults[] = {
      {"cut.ogg", "runs past the end of the file"},
      {"other.ogg", "is not a valid Ogg Vorbis stream"},
      {"six.ogg", "only mono or stereo is supported (6 channels)"},
  };
  for (const auto& [file, message] : faults) {
    AssetLibrary later;
    auto result = LoadAudioClips(list(file), later, AudioDecoding::WhenPlayed);
    ASSERT_FALSE(result) << file;
    EXPECT_NE(result.Error().message.find("sounds[1].file"), std::string::npos);
    EXPECT_NE(result.Error().message.find(message), std::string::npos) << result.Error().message;
  }
  // A good file: its format at once, its frames when first decoded, the same as at load.
  {
    AssetLibrary later;
    ASSERT_TRUE(LoadAudioClips(list("c.ogg"), later, AudioDecoding::WhenPlayed));
    auto wav = later.Find<AudioClip>("wav");
    auto ogg = later.Find<AudioClip>("ogg");
    ASSERT_TRUE(wav && ogg);
    EXPECT_EQ(wav->FrameCount(), 4u) << "a WAV is read at once";
    EXPECT_EQ(ogg->sampleRate, 22050);
    EXPECT_EQ(ogg->channels, 1);
    EXPECT_EQ(ogg->FrameCount(), 0u) << "not decoded yet";
    ogg->Decode();
    EXPECT_EQ(ogg->FrameCount(), 22050u / 4);
    auto atLoad = ParseAudio(Fixture("tone_mono.ogg"), "c.ogg");
    ASSERT_TRUE(atLoad);
    EXPECT_EQ(ogg->samples, atLoad->samples);
    // A second call must leave the frames alone, neither adding to them nor clearing them.
    ogg->Decode();
    EXPECT_EQ(ogg->FrameCount(), 22050u / 4);
  }
  // Damaged inside its audio: at load that stops the list; decoded later it is one line on the
  // log, once, and the clip stays silent.
  {
    AssetLibrary now;
    auto result = LoadAudioClips(list("long.ogg"), now);
    ASSERT_FALSE(result);
    EXPECT_NE(result.Error().message.find("the Vorbis stream is damaged"), std::string::npos)
        << result.Error().message;
    AssetLibrary later;
    ASSERT_TRUE(LoadAudioClips(list("long.ogg"), later, AudioDecoding::WhenPlayed));
    auto ogg = later.Find<AudioClip>("ogg");
    ASSERT_TRUE(ogg);
    std::vector<std::string> lines;
    // The sink holds a reference to the local lines, so it is removed before they go out of scope,
    // and before the first assertion that could leave the test early.
    SetLogSink([&](LogLevel, std::string_view line) { lines.emplace_back(line); });
    ogg->Decode();
    // The failed first attempt has to be remembered: trying again would log a second line.
    ogg->Decode();
    SetLogSink({});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("popfield: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("long.ogg: the Vorbis stream is damaged"), std::string::npos)
        << lines[0];
    EXPECT_EQ(ogg->FrameCount(), 0u);
  }
}

}  // namespace
}  // namespace engine
