#include "engine/audio/AudioSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "../../support/TempDir.h"
#include "AudioTestSupport.h"
#include "engine/assets/AssetLibrary.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Scene.h"
#include "engine/di/Container.h"

namespace engine {
namespace {

using audiotest::MiddleRms;
using audiotest::Rms;
using audiotest::SoundingFrames;
using audiotest::Tone;

// A source on a loopback device whose mix the test renders and measures.
class LoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device = AudioDevice::OpenLoopback(audiotest::kRate, 1);
    ASSERT_FALSE(device->IsSilent()) << device->SilentReason();
    container.BindInstance(*device);
    scene.SetInjector(container.MakeInjector());
    source = &scene.CreateObject("Speaker").AddComponent<AudioSource>();
  }
  std::vector<float> Render(double seconds) {
    return device->Render(static_cast<int>(seconds * audiotest::kRate));
  }

  std::unique_ptr<AudioDevice> device;
  Container container;
  Scene scene;  // after the device: sources go first
  AudioSource* source = nullptr;
};

TEST_F(LoopbackTest, PitchShortensAndVolumeScalesClampedToOne) {
  const auto clip = Tone(0.3);
  source->PlayOneShot(clip);
  const std::vector<float> reference = Render(0.5);
  ASSERT_EQ(SoundingFrames(reference), clip->FrameCount());
  const double referenceRms = MiddleRms(reference);
  ASSERT_GT(referenceRms, 0.1);

  struct Case {
    float volume, pitch;
    double level, length;  // relative to the reference play
  } cases[] = {
      {1.0f, 1.0f, 1.0, 1.0},     {0.5f, 1.0f, 0.5, 1.0},     {4.0f, 1.0f, 1.0, 1.0},
      {0.3f, 3.0f, 0.3, 1 / 3.0}, {0.8f, 3.0f, 0.8, 1 / 3.0}, {1.0f, 2.0f, 1.0, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "volume " << c.volume << ", pitch " << c.pitch);
    source->SetVolume(c.volume);
    source->SetPitch(c.pitch);
    source->PlayOneShot(clip);
    const std::vector<float> out = Render(0.5);
    EXPECT_NEAR(static_cast<double>(SoundingFrames(out)) / clip->FrameCount(), c.length, 0.005);
    EXPECT_NEAR(MiddleRms(out) / referenceRms, c.level, 0.005);
  }
}

TEST_F(LoopbackTest, VolumeAndPitchStayInTheirRanges) {
  struct Case {
    float set, volume, pitch;
  } cases[] = {{4.0f, 1.0f, 4.0f},
               {-1.0f, 0.0f, AudioSource::kMinPitch},
               {0.0f, 0.0f, AudioSource::kMinPitch},
               {100.0f, 1.0f, AudioSource::kMaxPitch},
               {std::nanf(""), 0.0f, AudioSource::kMinPitch}};
  for (const Case& c : cases) {
    source->SetVolume(c.set);
    source->SetPitch(c.set);
    EXPECT_EQ(source->Volume(), c.volume) << c.set;
    EXPECT_EQ(source->Pitch(), c.pitch) << c.set;
  }
}

TEST_F(LoopbackTest, OneShotsMixWithWhatAlreadyPlays) {
  const auto longTone = Tone(0.3, 220);
  const auto shortTone = Tone(0.05, 330);
  source->PlayOneShot(longTone);
  std::vector<float> out = Render(0.1);
  const double alone = Rms(out, 2205, 4410);
  source->PlayOneShot(shortTone);
  const std::vector<float> rest = Render(0.4);
  out.insert(out.end(), rest.begin(), rest.end());
  // The first play runs to its own end, and while both play the levels add up (two tones of
  // equal strength at different pitches: the root of twice the power).
  EXPECT_EQ(SoundingFrames(out), longTone->FrameCount());
  EXPECT_NEAR(Rms(out, 4410, 4410 + 2205) / alone, std::sqrt(2.0), 0.02);
  EXPECT_NEAR(Rms(out, 8820, 11025) / alone, 1.0, 0.01);
}

// The source is shared by effects with different settings: a later play's settings must not
// reach a sound already playing.
TEST_F(LoopbackTest, APlayKeepsTheSettingsItStartedWith) {
  const auto longTone = Tone(0.6, 220);
  source->SetVolume(0.5f);
  source->SetPitch(3.0f);
  source->PlayOneShot(longTone);
  const double firstLevel = MiddleRms(Render(0.1));
  source->SetVolume(1.0f);
  source->SetPitch(1.0f);
  source->PlayOneShot(Tone(0.02, 330));
  const std::vector<float> out = Render(0.5);
  // 0.6 s at pitch 3 ends 0.2 s after the start, 0.1 s into this render.
  EXPECT_NEAR(static_cast<double>(SoundingFrames(out)), 0.1 * audiotest::kRate, 50);
  EXPECT_NEAR(Rms(out, 2205, 4000) / firstLevel, 1.0, 0.02);
}

TEST_F(LoopbackTest, MorePlaysThanVoicesReplaceTheOldest) {
  // Voice i starts i hundredths of a second in and plays 2.0 - 1.5 i / kMaxVoices seconds: the
  // oldest would be the last to end. Every voice sounds steadily, none has gone quiet.
  constexpr int kStep = audiotest::kRate / 100;
  const auto length = [](size_t i) {
    return 2.0 - 1.5 * static_cast<double>(i) / static_cast<double>(AudioSource::kMaxVoices);
  };
  for (size_t i = 0; i < AudioSource::kMaxVoices; ++i) {
    source->PlayOneShot(Tone(length(i), 220, 0.02));
    device->Render(kStep);
  }
  source->PlayOneShot(Tone(0.2, 220, 0.02));
  const std::vector<float> out = Render(2.1);
  const size_t now = kStep * AudioSource::kMaxVoices;
  const size_t secondOldestEnd = kStep + Tone(length(1))->FrameCount();
  EXPECT_NEAR(static_cast<double>(SoundingFrames(out)), static_cast<double>(secondOldestEnd - now),
              2);
  EXPECT_EQ(source->PlayCount(), AudioSource::kMaxVoices + 1);
}

// Up to the cap, every one-shot sounds to its end: twenty (a bomb chain's worth) or a full
// source of equal tones in phase add up to that many times one.
TEST_F(LoopbackTest, EveryPlayBelowTheCapKeepsSounding) {
  const auto clip = Tone(0.4, 220, 0.02);
  source->PlayOneShot(clip);
  const double one = MiddleRms(Render(0.5));
  ASSERT_GT(one, 0.005);
  for (size_t plays : {size_t{20}, AudioSource::kMaxVoices}) {
    SCOPED_TRACE(plays);
    for (size_t i = 0; i < plays; ++i) source->PlayOneShot(clip);
    const std::vector<float> out = Render(0.5);
    EXPECT_NEAR(MiddleRms(out) / one, static_cast<double>(plays), 0.01 * plays);
    EXPECT_EQ(SoundingFrames(out), clip->FrameCount());
  }
  EXPECT_GE(AudioSource::kMaxVoices, 32u);
}

// A full source cuts the oldest voice that has all but died away, not the oldest that still
// sounds: a long steady tone started first outlives the quiet tails of later sounds.
TEST_F(LoopbackTest, AFullSourceCutsTheOldestQuietVoiceFirst) {
  // A knock: 50 ms of tone, then a silent tail to 2 s (a sound still playing, heard no more).
  auto knock = std::make_shared<AudioClip>(*Tone(2.0, 330, 0.02));
  std::fill(knock->samples.begin() + audiotest::kRate / 20, knock->samples.end(), int16_t{0});
  const auto steady = Tone(1.0, 220, 0.3);
  source->PlayOneShot(steady);  // the oldest
  for (size_t i = 1; i < AudioSource::kMaxVoices; ++i) source->PlayOneShot(knock);
  Render(0.2);  // every knock is in its tail now
  ASSERT_EQ(source->PlayingCount(), AudioSource::kMaxVoices);
  source->PlayOneShot(Tone(0.3, 440, 0.3));
  const std::vector<float> out = Render(0.3);
  // The steady tone goes on beside the new one: two equal tones, the root of twice the power.
  EXPECT_NEAR(Rms(out, 2205, 11025) / (0.3 / std::sqrt(2.0)), std::sqrt(2.0), 0.03);
}

// The loop: seamless over its end, on a voice no one-shot takes, its volume changed while it
// plays, held and let go, and stopped.
TEST_F(LoopbackTest, ALoopPlaysOnBesideOneShotsUntilStopped) {
  const auto clip = Tone(0.1, 220, 0.2);  // 22 whole cycles: no step at the seam
  const double level = 0.2 / std::sqrt(2.0);
  source->PlayLoop(clip, 1.0f);
  std::vector<float> out = Render(0.35);
  EXPECT_TRUE(source->IsLoopPlaying());
  EXPECT_FALSE(source->IsPlaying()) << "the loop is not a one-shot";
  EXPECT_EQ(SoundingFrames(out), out.size());
  EXPECT_NEAR(Rms(out, 0, out.size()) / level, 1.0, 0.01);
  float largestStep = 0;
  for (size_t i = 1; i < out.size(); ++i)
    largestStep = std::max(largestStep, std::fabs(out[i] - out[i - 1]));
  EXPECT_LT(largestStep, 0.2f * 2 * static_cast<float>(M_PI) * 220 / audiotest::kRate * 1.05f);

  for (size_t i = 0; i < AudioSource::kMaxVoices + 8; ++i) source->PlayOneShot(Tone(0.05, 330));
  Render(0.1);
  out = Render(0.2);
  EXPECT_NEAR(Rms(out, 0, out.size()) / level, 1.0, 0.01) << "a one-shot took the loop's voice";

  source->SetLoopVolume(0.5f);
  Render(0.05);
  out = Render(0.2);
  EXPECT_NEAR(Rms(out, 0, out.size()) / level, 0.5, 0.01);

  source->PauseLoop(true);
  EXPECT_TRUE(source->IsLoopPaused());
  EXPECT_TRUE(source->IsLoopPlaying());
  EXPECT_EQ(SoundingFrames(Render(0.2)), 0u);
  source->PauseLoop(false);
  out = Render(0.2);
  EXPECT_NEAR(Rms(out, 2205, out.size()) / level, 0.5, 0.01);

  source->Stop();
  EXPECT_FALSE(source->IsLoopPlaying());
  EXPECT_EQ(SoundingFrames(Render(0.2)), 0u);
  source->PlayLoop(clip, 1.0f);
  source->StopLoop();
  EXPECT_EQ(SoundingFrames(Render(0.2)), 0u);
}

// Many loud sounds at once: summed plainly the mix passes full scale; the limited output (the
// real outputs' master) turns it down instead, and a single sound passes it unchanged.
TEST(LimitedOutputTest, TheMasterNeverPassesFullScale) {
  for (bool limited : {false, true}) {
    SCOPED_TRACE(limited ? "limited" : "plain");
    auto device = limited ? AudioDevice::OpenLimitedLoopback(audiotest::kRate, 1)
                          : AudioDevice::OpenLoopback(audiotest::kRate, 1);
    ASSERT_FALSE(device->IsSilent()) << device->SilentReason();
    Scene scene;
    AudioSource& source = scene.CreateObject("Speaker").AddComponent<AudioSource>();
    source.SetDevice(device.get());
    source.PlayOneShot(Tone(0.3, 220, 0.3));
    const double one = MiddleRms(device->Render(audiotest::kRate / 2));
    EXPECT_NEAR(one, 0.3 / std::sqrt(2.0), 0.005);
    for (int i = 0; i < 8; ++i) source.PlayOneShot(Tone(0.5, 220, 0.5));
    const std::vector<float> out = device->Render(audiotest::kRate);
    const float peak = std::fabs(*std::max_element(
        out.begin(), out.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }));
    if (limited)
      EXPECT_LE(peak, 1.0f + 1e-6f);  // full scale, to the float's last place
    else
      EXPECT_GT(peak, 3.9f);
  }
}

TEST_F(LoopbackTest, StoppingAndDisablingSilenceEveryPlay) {
  source->PlayOneShot(Tone(1.0));
  source->PlayOneShot(Tone(1.0, 330));
  Render(0.05);
  EXPECT_TRUE(source->IsPlaying());
  source->Stop();
  EXPECT_FALSE(source->IsPlaying());
  EXPECT_EQ(SoundingFrames(Render(0.5)), 0u);

  source->PlayOneShot(Tone(1.0));
  Render(0.05);
  source->SetEnabled(false);
  EXPECT_EQ(SoundingFrames(Render(0.5)), 0u);
}

TEST_F(LoopbackTest, ADeviceClosedFirstLeavesItsSourcesSilentNotDangling) {
  source->PlayOneShot(Tone(1.0));
  device.reset();
  EXPECT_FALSE(source->IsPlaying());
  source->PlayOneShot(Tone(1.0));  // reaches nothing
  scene.Destroy(source->GetObject());
  scene.Frame(1 / 60.0f);
}

TEST(SilentAudioTest, NoDeviceMeansSilenceNotAnError) {
  std::vector<std::unique_ptr<AudioDevice>> devices;
  devices.push_back(AudioDevice::OpenDefault(/*forceSilent=*/true));
  devices.push_back(AudioDevice::OpenNamed("no such sound output"));
  devices.push_back(AudioDevice::OpenSilent("test"));
  for (auto& device : devices) {
    ASSERT_TRUE(device);
    EXPECT_TRUE(device->IsSilent());
    EXPECT_FALSE(device->SilentReason().empty());
    EXPECT_EQ(device->Render(64), std::vector<float>(device->Channels() * 64u, 0.0f));

    Scene scene;
    AudioSource& source = scene.CreateObject("Speaker").AddComponent<AudioSource>();
    source.SetDevice(device.get());
    source.SetVolume(0.5f);
    source.PlayOneShot(Tone(0.1));
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(source.PlayCount(), 1u);
    EXPECT_EQ(source.Volume(), 0.5f);
  }
  // A source with no device at all (nothing bound) keeps its settings too.
  Container container;
  Scene scene;
  scene.SetInjector(container.MakeInjector());
  AudioSource& source = scene.CreateObject("Speaker").AddComponent<AudioSource>();
  source.PlayOneShot(Tone(0.1));
  EXPECT_FALSE(source.IsPlaying());
}

TEST(SilentAudioTest, TheDefaultDeviceOpensOrFallsSilent) {
  // With the null driver of the test environment it opens; on a machine without any output it is
  // silent. Either way there is a device to play on.
  auto device = AudioDevice::OpenDefault();
  ASSERT_TRUE(device);
  EXPECT_EQ(device->IsSilent(), !device->SilentReason().empty());
  EXPECT_FALSE(device->IsLoopback());
  Scene scene;
  AudioSource& source = scene.CreateObject("Speaker").AddComponent<AudioSource>();
  source.SetDevice(device.get());
  source.PlayOneShot(Tone(0.05));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A clip kept encoded until it is first heard sounds in full at that first play.
TEST_F(LoopbackTest, AClipLoadedUndecodedIsDecodedAtItsFirstPlay) {
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir / "sounds");
  std::filesystem::copy_file(std::string(POPFIELD_TEST_DATA_DIR) + "/audio/tone_mono.ogg",
                             dir / "sounds/tone.ogg");
  std::ofstream(dir / "sounds.json")
      << R"({"sounds": [{"id": "tone", "file": "sounds/tone.ogg"}]})";
  AssetLibrary assets;
  ASSERT_TRUE(LoadAudioClips(dir / "sounds.json", assets, AudioDecoding::WhenPlayed));
  const auto clip = assets.Find<AudioClip>("tone");
  ASSERT_TRUE(clip);
  ASSERT_EQ(clip->FrameCount(), 0u);
  source->PlayOneShot(clip);
  EXPECT_EQ(clip->FrameCount(), 22050u / 4);
  // 22,050 Hz played at the device's rate: its quarter second, resampled.
  EXPECT_NEAR(static_cast<double>(SoundingFrames(Render(0.5))), audiotest::kRate / 4.0,
              audiotest::kRate / 100.0);
}

}  // namespace
}  // namespace engine
