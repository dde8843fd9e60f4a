/*
 * Decodes whole, cut and deliberately damaged clips, and checks both the decoder and the player
 * component that shows its pictures. The decoder tests open a file, pull pictures with DecodeNext
 * until it returns false, and then look at the error text or rewind. The player tests put a
 * VideoPlayer in a Scene and advance it with Scene::Frame, so playback follows the scene's clock.
 * A table of byte edits drives the damage test, which sends each edited file through both routes.
 * Clips are read from the assets folder, and edited copies go to temporary directories.
 */
#include "engine/video/VideoDecoder.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "../../support/TempDir.h"
#include "engine/core/Scene.h"
#include "engine/video/VideoPlayer.h"

namespace engine {
namespace {

// The promotion clips that tools/make_promo_clips.sh made: VP9 in WebM, 270 x 480, 30 frames
// per second, 4 s, a score bar of a known colour along the top, and a sound track.
const std::filesystem::path kVideos =
    std::filesystem::path(POPFIELD_TEST_DATA_DIR) / "../../assets/videos";

struct Clip {
  const char* file;
  // Red, green and blue in the order of an RGBA pixel's first three bytes, so entry c is compared
  // directly with byte c of a picture.
  int background[3];
};
constexpr Clip kClips[] = {{"promo_orbit.webm", {0x1d, 0x35, 0x57}},
                           {"promo_lanes.webm", {0x6a, 0x1b, 0x4d}},
                           {"promo_kite.webm", {0x1b, 0x5e, 0x20}}};

std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Records the failure and returns null, because the ASSERT macros cannot be used in a function
// that returns a value. Callers must check the pointer before they use it.
std::unique_ptr<VideoDecoder> OpenOrFail(const std::filesystem::path& file) {
  auto opened = VideoDecoder::Open(file);
  EXPECT_TRUE(opened) << (opened ? "" : opened.Error().message);
  return opened ? std::move(*opened) : nullptr;
}

TEST(VideoDecoderTest, DecodesEveryFrameOfTheGeneratedClipsAsRgba) {
  for (const Clip& clip : kClips) {
    SCOPED_TRACE(clip.file);
    auto decoder = OpenOrFail(kVideos / clip.file);
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->Width(), 270);
    EXPECT_EQ(decoder->Height(), 480);
    EXPECT_DOUBLE_EQ(decoder->FrameRate(), 30.0);
    EXPECT_NEAR(decoder->Duration(), 4.0, 0.05);
    EXPECT_EQ(decoder->IgnoredStreamCount(), 1) << "the sound track is not decoded";

    VideoFrame frame;
    std::vector<uint8_t> first;
    int count = 0;
    // Starts below zero so that the first picture, at time 0, passes the strictly increasing
    // check.
    double lastTime = -1;
    bool changed = false;
    // Each clip's hero (the pebble, a lantern, the kite) stands at the right of a circle round
    // the middle of the picture at the start, and a second later the same colour stands a
    // quarter turn on, at the bottom of that circle.
    auto at = [](const VideoFrame& f, int x, int y) {
      // Rows are 270 pixels of four bytes with no padding: (225, 240) is pixel 240 * 270 + 225 =
      // 65025, so its red is byte 260100.
      const size_t i = (static_cast<size_t>(y) * 270 + static_cast<size_t>(x)) * 4;
      return glm::ivec3(f.rgba[i], f.rgba[i + 1], f.rgba[i + 2]);
    };
    glm::ivec3 boxAtStart(0);
    while (decoder->DecodeNext(frame)) {
      // Asserted before any pixel is read, since the lambda above indexes without a bounds check.
      ASSERT_EQ(frame.rgba.size(), 270u * 480u * 4u);
      EXPECT_EQ(frame.index, count);
      EXPECT_NEAR(frame.time, count / 30.0, 1e-3);
      EXPECT_GT(frame.time, lastTime);
      lastTime = frame.time;
      if (count == 0) {
        // A copy, because the same frame object is handed to DecodeNext again for each later
        // picture.
        first = frame.rgba;
        // The top left corner shows the clip's own colour, opaque.
        for (int c = 0; c < 3; ++c)
          EXPECT_NEAR(frame.rgba[c], clip.background[c], 8) << "channel " << c;
        EXPECT_EQ(frame.rgba[3], 255);
        // The circle's centre is (135, 240) and its radius 90, so its right is (225, 240) and its
        // bottom (135, 330). Colours are compared by distance in RGB: over 60 counts as different,
        // under 30 as the same, which leaves room for the loss of compression.
        boxAtStart = at(frame, 225, 240);
        EXPECT_GT(
            glm::length(glm::vec3(boxAtStart - glm::ivec3(clip.background[0], clip.background[1],
                                                          clip.background[2]))),
            60.0f)
            << "the hero starts at the right of its circle";
      } else if (count == 30) {
        // Picture 30 at 30 per second is exactly 1 s in.
        EXPECT_GT(glm::length(glm::vec3(at(frame, 225, 240) - boxAtStart)), 60.0f)
            << "the hero has left its starting place a second in";
        EXPECT_LT(glm::length(glm::vec3(at(frame, 135, 330) - boxAtStart)), 30.0f)
            << "and its colour is at the bottom of the circle";
      }
      // Compares with picture 0, not the previous one. A decoder that kept returning its first
      // picture would otherwise pass the index and time checks.
      if (count > 0 && frame.rgba != first) {
        changed = true;
      }
      ++count;
    }
    // The end of the loop alone does not tell a finished clip from a failed one, so the error must
    // be empty and the count must be 4 s * 30 = 120.
    EXPECT_EQ(decoder->Error(), "");
    EXPECT_EQ(count, 120);
    EXPECT_TRUE(changed) << "the shapes move";

    // Rewinds after the last picture has been read, so a decoder that has already reported its end
    // must start again, with its index back at 0.
    ASSERT_TRUE(decoder->Rewind());
    ASSERT_TRUE(decoder->DecodeNext(frame));
    EXPECT_EQ(frame.index, 0);
    EXPECT_EQ(frame.rgba, first) << "after a rewind the clip starts over exactly";
  }
}

TEST(VideoDecoderTest, UnreadableFilesGiveOneLineNamingTheFile) {
  testsupport::TempDir dir;
  std::string garbage(20000, '\0');
  // A fixed seed gives the same noise on every run. The unsigned product wraps, and the top byte
  // is used because the low bits of such a generator repeat after short periods.
  uint32_t x = 12345;
  for (char& c : garbage) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  // Each temporary stream closes at the end of its statement, so the file is complete before Open
  // reads it. The one with nothing written to it still creates an empty file.
  std::ofstream(dir / "noise.webm", std::ios::binary) << garbage;
  std::ofstream(dir / "empty.webm", std::ios::binary);
  std::ofstream(dir / "text.webm") << "not a video at all";
  // The last name is never written, which covers a file that does not exist.
  for (const char* name : {"noise.webm", "empty.webm", "text.webm", "missing.webm"}) {
    auto opened = VideoDecoder::Open(dir / name);
    ASSERT_FALSE(opened) << name;
    EXPECT_NE(opened.Error().message.find(name), std::string::npos) << opened.Error().message;
    EXPECT_EQ(opened.Error().message.find('\n'), std::string::npos);
  }
}

TEST(VideoDecoderTest, ACutOffClipDecodesWhatItHasAndEnds) {
  testsupport::TempDir dir;
  const std::string bytes = ReadBytes(kVideos / "promo_orbit.webm");
  ASSERT_GT(bytes.size(), 1000u);
  // The clips keep their tracks at the front, so the cut leaves a readable start.
  std::ofstream(dir / "cut.mp4", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  auto opened = VideoDecoder::Open(dir / "cut.mp4");
  if (!opened) GTEST_SKIP() << "refused at once, which is also fine: " << opened.Error().message;
  VideoFrame frame;
  // The limit of 1000 ends the loop even if the decoder never reports an end. Half the file must
  // then give between 1 and 119 pictures.
  int count = 0;
  while ((*opened)->DecodeNext(frame) && count < 1000) ++count;
  EXPECT_GT(count, 0);
  EXPECT_LT(count, 120);
}

// Damaged copies of a real clip. Each is either refused at once with one line naming the file
// and what is wrong, or plays what it can: pictures of the clip's size, never more than it has.
struct Damage {
  const char* name;
  // Edits the file's bytes in place and may shorten them.
  std::function<void(std::string&)> apply;
  const char* refusal;  // part of the one line when the file is refused; null: it opens
  // Inclusive bounds on the pictures decoded, used when refusal is null.
  int minFrames = 0, maxFrames = 120;
};

// Throws when the pattern is absent, so a changed clip fails with a message naming it instead of
// passing npos on to resize or replace.
size_t Find(const std::string& bytes, std::string_view what, size_t from = 0) {
  const size_t at = bytes.find(what, from);
  if (at == std::string::npos) throw std::runtime_error("the clip has no " + std::string(what));
  return at;
}

// VP9 key frames start with a byte of flags and the sync code; the width and height less one
// follow as 16 bits each, four bits after the code.
void ClaimHugeKeyFrames(std::string& bytes) {
  const std::string sync("\x49\x83\x42", 3);
  for (size_t at = bytes.find(sync); at != std::string::npos; at = bytes.find(sync, at + 3)) {
    // Two fields of 16 bits, shifted by four, cover the low half of byte 3, all of bytes 4 to 6
    // and the high half of byte 7. With every bit set each field reads 65535, which means 65536
    // pixels. The OR leaves the neighbouring fields in the two outer bytes alone.
    bytes[at + 3] = static_cast<char>(bytes[at + 3] | 0x0F);
    bytes[at + 4] = bytes[at + 5] = bytes[at + 6] = static_cast<char>(0xFF);
    bytes[at + 7] = static_cast<char>(bytes[at + 7] | 0xF0);
  }
}

// Starts a cluster, the WebM element that holds coded frames. Cutting the file at the first one
// keeps the tracks but no pictures.
const std::string kCluster("\x1F\x43\xB6\x75", 4);

const Damage kDamages[] = {
    {"cut inside the header", [](std::string& b) { b.resize(20); },
     "no picture track (cut short at 20 bytes)"},
    {"wrong magic", [](std::string& b) { b.replace(0, 4, "RIFF"); }, "not a WebM video"},
    {"a damaged header",
     [](std::string& b) { b.replace(4, 1, 1, '\0'); },  // the header's size: no valid length
     "not a readable WebM video"},
    {"tracks but no frames", [](std::string& b) { b.resize(Find(b, kCluster)); },
     "the picture track has no frames (cut short at"},
    {"a picture of 65535 x 480",
     [](std::string& b) {
       // The last two bytes are the width, high byte first: 0x010E is 270 and 0xFFFF is 65535. The
       // replacement has the same length, so nothing after it moves.
       b.replace(Find(b, std::string("\xB0\x82\x01\x0E", 4)), 4,
                 std::string("\xB0\x82\xFF\xFF", 4));
     },
     "65535 x 480 pixels"},
    {"an unknown codec", [](std::string& b) { b.replace(Find(b, "V_VP9"), 5, "V_XYZ"); }, "V_XYZ"},
    {"key frames that claim 65536 x 65536 pixels", ClaimHugeKeyFrames, nullptr, 0, 0},
    {"cut in the middle", [](std::string& b) { b.resize(b.size() / 2); }, nullptr, 1, 119},
    {"noise over the second second",
     [](std::string& b) {
       // The inner call finds the first cluster and the outer one searches from just past its
       // four-byte mark, so this is the second cluster. The noise begins 40 bytes in, which keeps
       // the cluster's own start intact, and covers 2960 bytes.
       const size_t from = Find(b, kCluster, Find(b, kCluster) + 4);
       uint32_t x = 99;
       for (size_t i = from + 40; i < from + 3000; ++i)
         b[i] = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
     },
     nullptr, 1, 120},
};

TEST(VideoDecoderTest, DamagedClipsAreRefusedWithOneLineOrPlayWhatTheyHave) {
  const std::string clip = ReadBytes(kVideos / "promo_orbit.webm");
  testsupport::TempDir dir;
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.name);
    // Each row edits a fresh copy, so damage does not add up from row to row.
    std::string bytes = clip;
    damage.apply(bytes);
    const std::filesystem::path file = dir / "damaged.webm";
    // The same file name serves every row, so the former contents must go: a shorter copy would
    // otherwise keep the tail of a longer one.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

    auto opened = VideoDecoder::Open(file);
    if (damage.refusal) {
      ASSERT_FALSE(opened);
      const std::string& message = opened.Error().message;
      EXPECT_NE(message.find(file.string()), std::string::npos) << message;
      EXPECT_NE(message.find(damage.refusal), std::string::npos) << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    } else {
      ASSERT_TRUE(opened) << opened.Error().message;
      VideoFrame frame;
      int count = 0;
      // The count is tested first, so a decoder that never ends stops at 1001 pictures and then
      // fails the upper bound.
      while (count <= 1000 && (*opened)->DecodeNext(frame)) {
        ASSERT_EQ(frame.width, 270);
        ASSERT_EQ(frame.height, 480);
        ASSERT_EQ(frame.rgba.size(), 270u * 480u * 4u);
        ++count;
      }
      EXPECT_GE(count, damage.minFrames);
      EXPECT_LE(count, damage.maxFrames);
      // An error is allowed here, since damage may end decoding early, but it must still be a
      // single line.
      EXPECT_EQ((*opened)->Error().find('\n'), std::string::npos);
    }

    // On a player: a clip with no picture to show leaves it stopped, with one line and no
    // picture; one with pictures plays them.
    Scene scene;
    auto& player = scene.CreateObject("Video").AddComponent<VideoPlayer>();
    player.SetClip(VideoClip{file.string()});
    player.Play();
    // 150 steps of 1/30 s make 5 s, enough to pass the end of the whole 4 s clip.
    for (int i = 0; i < 150; ++i) scene.Frame(1 / 30.f);
    // A file that opens but yields no picture must leave the player in the same state as a refused
    // one.
    if (damage.refusal || damage.maxFrames == 0) {
      EXPECT_FALSE(player.IsPlaying());
      EXPECT_EQ(player.CurrentFrame(), nullptr);
      EXPECT_NE(player.Error().find(file.string()), std::string::npos) << player.Error();
      EXPECT_EQ(player.Error().find('\n'), std::string::npos) << player.Error();
    } else {
      EXPECT_NE(player.CurrentFrame(), nullptr);
    }
  }
}

class VideoPlayerTest : public ::testing::Test {
 protected:
  // Sets the clip without starting it, so a test can check or change the player before it calls
  // Play.
  VideoPlayer& MakePlayer(const std::string& file) {
    auto& player = scene_.CreateObject("Video").AddComponent<VideoPlayer>();
    player.SetClip(VideoClip{file});
    return player;
  }
  Scene scene_;
};

TEST_F(VideoPlayerTest, PlaysInGameTimeAndLoops) {
  VideoPlayer& player = MakePlayer((kVideos / "promo_kite.webm").string());
  EXPECT_EQ(player.CurrentFrame(), nullptr);
  player.SetDirectAudioMute(0, true);
  EXPECT_TRUE(player.GetDirectAudioMute(0));
  EXPECT_FALSE(player.GetDirectAudioMute(1));
  player.Play();
  ASSERT_NE(player.CurrentFrame(), nullptr) << "the first picture shows at once";
  EXPECT_EQ(player.CurrentFrame()->index, 0);
  // Copied now, as the player shows other pictures before this one is compared again after the
  // loop.
  const std::vector<uint8_t> first = player.CurrentFrame()->rgba;

  scene_.GetClock().SetTimeScale(0);
  // A second of frames passes, but at scale 0 it adds no game time.
  for (int i = 0; i < 30; ++i) scene_.Frame(1 / 30.f);
  EXPECT_EQ(player.CurrentFrame()->index, 0) << "a stopped game clock stops the clip";

  scene_.GetClock().SetTimeScale(1);
  for (int i = 0; i < 30; ++i) scene_.Frame(1 / 30.f);
  EXPECT_EQ(player.CurrentFrame()->index, 30);
  // With the 30 steps before, this makes 120 steps, or 4 s, so the picture after 119 is 0 again.
  for (int i = 0; i < 90; ++i) scene_.Frame(1 / 30.f);
  EXPECT_EQ(player.CurrentFrame()->index, 0) << "4 s in, the clip starts over";
  EXPECT_EQ(player.CurrentFrame()->rgba, first);
  EXPECT_TRUE(player.IsPlaying());
  // The time wraps along with the picture: it is near 0, not 4.
  EXPECT_LT(player.Time(), 0.01);

  player.isLooping = false;
  // Taken while picture 0 shows. Pictures 1 to 119 each raise the version by one, and the steps
  // left over from the 200 must not raise it further.
  const uint64_t version = player.FrameVersion();
  for (int i = 0; i < 200; ++i) scene_.Frame(1 / 30.f);
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(player.CurrentFrame()->index, 119)
      << "a clip that does not loop stays on its last picture";
  EXPECT_EQ(player.FrameVersion(), version + 119);
}

TEST_F(VideoPlayerTest, ABadClipLeavesThePlayerStoppedWithOneMessage) {
  VideoPlayer& player = MakePlayer("/nonexistent/clip.mp4");
  player.Play();
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(player.CurrentFrame(), nullptr);
  EXPECT_NE(player.Error().find("clip.mp4"), std::string::npos);
  scene_.Frame(1 / 30.f);  // nothing to do, nothing to crash

  // Uses the same player on purpose: a new clip and Play must clear both the stopped state and the
  // old message.
  player.SetClip(VideoClip{(kVideos / "promo_orbit.webm").string()});
  player.Play();
  EXPECT_TRUE(player.IsPlaying()) << "another clip plays again";
  EXPECT_EQ(player.Error(), "");
}

}  // namespace
}  // namespace engine
