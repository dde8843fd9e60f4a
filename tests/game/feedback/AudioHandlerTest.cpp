#include "game/feedback/AudioHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../engine/audio/AudioTestSupport.h"
#include "engine/assets/AssetLibrary.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Json.h"
#include "engine/core/Scene.h"
#include "engine/di/Container.h"

namespace game {
namespace {

using audiotest::MiddleRms;
using audiotest::Rms;
using audiotest::SoundingFrames;
using audiotest::Tone;

// The handler and its source on a loopback device; the test renders the mix and measures it
// against the same tone played plainly (volume 1, pitch 1).
class AudioHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device = MakeDevice();
    if (!device->IsWaiting()) {
      ASSERT_FALSE(device->IsSilent()) << device->SilentReason();
    }
    container.BindInstance(*device);
    container.BindInstance(assets);
    container.BindInstance(settings);
    scene.SetInjector(container.MakeInjector());
  }

  virtual std::unique_ptr<engine::AudioDevice> MakeDevice() {
    return engine::AudioDevice::OpenLoopback(audiotest::kRate, 1);
  }

  // Clips of different lengths tell the effects apart by how long they sound.
  void RegisterToneClips() {
    // The lengths stay apart after pitch too: 0.36 s at pitch 3 sounds for 0.12 s, 0.48 s for 0.16
    // s and 0.54 s for 0.18 s, while the clips at pitch 1 keep 0.30 s and 0.42 s to 0.66 s.
    const std::pair<const char*, double> clips[] = {
        {"c_throw", 0.30}, {"c_end", 0.36}, {"c_boom", 0.42}, {"c_pop", 0.48}, {"c_remove", 0.54},
        {"c_clear", 0.57}, {"c_win", 0.60}, {"c_lose", 0.63}, {"c_dark", 0.66}};
    for (const auto& [id, seconds] : clips) assets.Register<engine::AudioClip>(id, Tone(seconds));
  }

  AudioHandler& MakeHandler() {
    // Dormant at first, so that the source is wired before the handler comes to life.
    engine::Object& object = scene.CreateDormantObject("Audio");
    source = &object.AddComponent<engine::AudioSource>();
    auto& handler = object.AddComponent<AudioHandler>();
    handler._audioSource = source;
    scene.BringToLife(object);
    return handler;
  }

  // Call it while nothing else sounds, as it measures the whole mix. 0.4 s outlasts the 0.3 s
  // tone, and the object is destroyed so that it adds nothing to later renders.
  double ReferenceLevel() {
    engine::Object& object = scene.CreateObject("Reference");
    auto& plain = object.AddComponent<engine::AudioSource>();
    plain.PlayOneShot(Tone(0.3));
    const double level = MiddleRms(Render(0.4));
    scene.Destroy(object);
    return level;
  }

  std::vector<float> Render(double seconds) {
    return device->Render(static_cast<int>(seconds * audiotest::kRate));
  }

  std::unique_ptr<engine::AudioDevice> device;
  engine::AssetLibrary assets;
  AudioHandler::Settings settings{.dart_throw = "c_throw",
                                  .dart_end = "c_end",
                                  .explosion = "c_boom",
                                  .pop_1 = "c_pop",
                                  .dart_remove = "c_remove",
                                  .button = "",  // no press sound
                                  .clear = "c_clear",
                                  .result_success = "c_win",
                                  .result_fail = "c_lose",
                                  .dark_burst = "c_dark",
                                  .miss = "",   // no miss sound
                                  .music = "",  // no music under the effects measured here
                                  .volumes = {}};
  engine::Container container;
  engine::Scene scene;
  engine::AudioSource* source = nullptr;
};

struct Effect {
  const char* name;
  const char* field;  // of the settings record
  void (AudioHandler::*play)();
  double clipSeconds;
  float volume, pitch;  // as the source takes them
};

// One row per effect, in the order the tests play them. The field doubles as the name the handler
// announces and as the key of the clip id in the settings file.
const Effect kEffects[] = {
    {"Play_throw", "dart_throw", &AudioHandler::Play_throw, 0.30, 1.0f, 1.0f},  // 4.0 acts as 1
    {"Play_dart_end", "dart_end", &AudioHandler::Play_dart_end, 0.36, 0.3f, 3.0f},
    {"Play_explosion", "explosion", &AudioHandler::Play_explosion, 0.42, 0.5f, 1.0f},
    {"Play_pop", "pop_1", &AudioHandler::Play_pop, 0.48, 0.5f, 3.0f},
    {"Play_dart_remove", "dart_remove", &AudioHandler::Play_dart_remove, 0.54, 0.8f, 3.0f},
    {"Play_clear", "clear", &AudioHandler::Play_clear, 0.57, 0.7f, 1.0f},
    {"Play_result_success", "result_success", &AudioHandler::Play_result_success, 0.60, 0.7f, 1.0f},
    {"Play_result_fail", "result_fail", &AudioHandler::Play_result_fail, 0.63, 0.7f, 1.0f},
    {"Play_dark_burst", "dark_burst", &AudioHandler::Play_dark_burst, 0.66, 0.7f, 1.0f},
};

TEST_F(AudioHandlerTest, EachEffectPlaysItsClipAtItsVolumeAndPitch) {
  RegisterToneClips();
  AudioHandler& handler = MakeHandler();
  EXPECT_EQ(handler.Problem(), "");
  const double reference = ReferenceLevel();
  // The levels below are divided by this one, so a reference near zero would make the ratios
  // meaningless.
  ASSERT_GT(reference, 0.1);
  for (const Effect& effect : kEffects) {
    SCOPED_TRACE(effect.name);
    (handler.*effect.play)();
    EXPECT_FLOAT_EQ(source->Volume(), effect.volume);
    EXPECT_FLOAT_EQ(source->Pitch(), effect.pitch);
    // 0.7 s outlasts the longest effect (0.66 s), so nothing of it runs into the next one's
    // measurement.
    const std::vector<float> out = Render(0.7);
    // Pitch shortens a clip as it raises it: the pop's 0.48 s at pitch 3 sounds for 0.16 s.
    const double expectedFrames = effect.clipSeconds * audiotest::kRate / effect.pitch;
    EXPECT_NEAR(SoundingFrames(out) / expectedFrames, 1.0, 0.005);
    EXPECT_NEAR(MiddleRms(out) / reference, effect.volume, 0.005);
  }
}

TEST_F(AudioHandlerTest, AThrowRightAfterAPopIsFullAndPlainWhileThePopKeepsItsOwn) {
  RegisterToneClips();
  AudioHandler& handler = MakeHandler();
  const double reference = ReferenceLevel();
  handler.Play_pop();
  handler.Play_throw();
  // The source now holds the throw's settings, although the pop played through it has not been
  // rendered yet.
  EXPECT_EQ(source->Volume(), 1.0f);
  EXPECT_EQ(source->Pitch(), 1.0f);
  const std::vector<float> out = Render(0.5);
  const double rate = audiotest::kRate;
  // The pop (0.48 s at pitch 3) is over after 0.16 s; the throw (0.30 s) sounds to its end.
  EXPECT_NEAR(SoundingFrames(out) / (0.30 * rate), 1.0, 0.005);
  // The window from 0.18 s to 0.28 s lies after the pop's end and before the throw's, so the throw
  // is heard alone and must be at full level.
  EXPECT_NEAR(
      Rms(out, static_cast<size_t>(0.18 * rate), static_cast<size_t>(0.28 * rate)) / reference, 1.0,
      0.01);
  // While both sound, the pop's tone (three times higher) still has half the level: the powers add.
  EXPECT_NEAR(
      Rms(out, static_cast<size_t>(0.02 * rate), static_cast<size_t>(0.14 * rate)) / reference,
      std::sqrt(1.0 + 0.25), 0.02);
}

TEST_F(AudioHandlerTest, TheSoundSwitchSilencesEffectsAndWhatStillSounds) {
  RegisterToneClips();
  AudioHandler& handler = MakeHandler();
  std::vector<std::string> played;
  auto subscription =
      handler.playedSubject.Subscribe([&](std::string_view name) { played.emplace_back(name); });

  handler.Play_explosion();
  // Only 0.05 s of the 0.42 s explosion is rendered, so it is still sounding when the switch is
  // thrown.
  Render(0.05);
  handler.SetSoundDisabled(true);
  EXPECT_EQ(SoundingFrames(Render(0.5)), 0u) << "switching off stops the explosion";
  handler.Play_pop();
  EXPECT_EQ(SoundingFrames(Render(0.5)), 0u);
  EXPECT_EQ(source->Pitch(), 3.0f) << "the settings are still made";

  handler.SetSoundDisabled(false);
  handler.Play_dart_end();
  EXPECT_GT(SoundingFrames(Render(0.5)), 0u);
  // The pop is not in the list: an effect asked for while the sound is off is not announced.
  EXPECT_EQ(played, (std::vector<std::string>{"explosion", "dart_end"}));
}

// The music loops under the effects: turned down while one sounds and back over the release
// time after, held while the game's time stands still (the game hidden), stopped by the switch.
// Measured in the mix.
TEST_F(AudioHandlerTest, TheMusicLoopsDuckedUnderEffectsHeldWhilePausedAndSwitchedOff) {
  RegisterToneClips();
  assets.Register<engine::AudioClip>("c_music", Tone(0.5, 110));  // 55 whole cycles
  settings.music = "c_music";
  settings.volumes.music = 0.4f;
  settings.musicDuck = 0.5f;
  settings.musicRelease = 0.4f;
  AudioHandler& handler = MakeHandler();
  const double reference = ReferenceLevel();
  // The mix's level relative to the plain tone, past its first 50 ms: the library eases a new
  // volume in over the first block it mixes after the change.
  const auto level = [&](double seconds) {
    const std::vector<float> out = Render(seconds + 0.05);
    return Rms(out, audiotest::kRate / 20, out.size()) / reference;
  };
  EXPECT_EQ(level(0.1), 0.0) << "nothing before the first frame";
  scene.Frame(1 / 60.0f);
  EXPECT_TRUE(handler.IsMusicPlaying());
  EXPECT_NEAR(level(1.2), 0.4, 0.01) << "over the loop's seam too";

  handler.Play_throw();
  Render(0.26);  // the throw, 0.30 s, and the measure's first 0.05 s
  EXPECT_NEAR(level(0.1), 0.2, 0.01) << "ducked until the frames bring it back";
  for (int i = 0; i < 12; ++i) scene.Frame(1 / 60.0f);  // 0.2 s: half way back
  EXPECT_NEAR(level(0.1), 0.3, 0.01);
  for (int i = 0; i < 30; ++i) scene.Frame(1 / 60.0f);
  EXPECT_NEAR(level(0.2), 0.4, 0.01);

  scene.GetClock().SetTimeScale(0);
  scene.Frame(1 / 60.0f);
  EXPECT_EQ(level(0.2), 0.0) << "held while the game stands still";
  scene.GetClock().SetTimeScale(1);
  scene.Frame(1 / 60.0f);
  EXPECT_NEAR(level(0.2), 0.4, 0.01);

  handler.SetSoundDisabled(true);
  EXPECT_EQ(level(0.2), 0.0) << "the switch stops it at once";
  scene.Frame(1 / 60.0f);
  EXPECT_FALSE(handler.IsMusicPlaying());
  EXPECT_EQ(level(0.2), 0.0);
  handler.SetSoundDisabled(false);
  scene.Frame(1 / 60.0f);
  EXPECT_NEAR(level(0.2), 0.4, 0.01);
}

// The output opened only at the player's first gesture (a page's): what plays before is dropped,
// not kept for later, and the music and the effects sound once it is open.
class AudioHandlerStartTest : public AudioHandlerTest {
 protected:
  std::unique_ptr<engine::AudioDevice> MakeDevice() override {
    return engine::AudioDevice::OpenOnStart(
        [] { return engine::AudioDevice::OpenLoopback(audiotest::kRate, 1); });
  }
};

TEST_F(AudioHandlerStartTest, NothingSoundsBeforeTheOutputStartsThenMusicAndEffectsDo) {
  RegisterToneClips();
  assets.Register<engine::AudioClip>("c_music", Tone(0.5, 110));
  settings.music = "c_music";
  settings.volumes.music = 0.4f;
  AudioHandler& handler = MakeHandler();
  ASSERT_TRUE(device->IsWaiting());
  EXPECT_TRUE(device->IsSilent());
  std::vector<std::string> told;
  auto listening =
      handler.playedSubject.Subscribe([&](std::string_view name) { told.emplace_back(name); });
  scene.Frame(1 / 60.0f);
  handler.Play_throw();
  EXPECT_FALSE(handler.IsMusicPlaying());
  EXPECT_EQ(source->PlayingCount(), 0u);
  EXPECT_EQ(told, (std::vector<std::string>{"dart_throw"})) << "the game's event is still told";

  device->Start();
  EXPECT_FALSE(device->IsWaiting());
  ASSERT_FALSE(device->IsSilent()) << device->SilentReason();
  EXPECT_EQ(Rms(Render(0.2), 0, audiotest::kRate / 5), 0.0) << "the throw before is not kept";
  scene.Frame(1 / 60.0f);
  EXPECT_TRUE(handler.IsMusicPlaying()) << "the music starts at the frame after";
  handler.Play_pop();
  EXPECT_EQ(source->PlayingCount(), 1u);
  EXPECT_GT(Rms(Render(0.2), 0, audiotest::kRate / 5), 0.0);
  device->Start();  // a second gesture changes nothing
  EXPECT_TRUE(handler.IsMusicPlaying());
}

TEST_F(AudioHandlerTest, TellsEveryEffectThatSoundsInOrder) {
  RegisterToneClips();
  AudioHandler& handler = MakeHandler();
  std::vector<std::string> played;
  auto subscription =
      handler.playedSubject.Subscribe([&](std::string_view name) { played.emplace_back(name); });
  // Nothing is rendered between the calls, so the names come from the calls themselves and not
  // from playback.
  for (const Effect& effect : kEffects) (handler.*effect.play)();
  ASSERT_EQ(played.size(), std::size(kEffects));
  for (size_t i = 0; i < played.size(); ++i) EXPECT_EQ(played[i], kEffects[i].field);
}

TEST_F(AudioHandlerTest, MissingClipsOrSourceLeaveTheGameSilentNotBroken) {
  AudioHandler& handler = MakeHandler();  // no clip registered
  // The message gives both the settings field and the id that was looked up, which is what is
  // needed to mend a settings file.
  EXPECT_NE(handler.Problem().find("sound clips not found: dart_throw (\"c_throw\")"),
            std::string::npos)
      << handler.Problem();
  for (const Effect& effect : kEffects) (handler.*effect.play)();
  EXPECT_EQ(SoundingFrames(Render(0.3)), 0u);

  engine::Object& bare = scene.CreateObject("Bare");
  // Added to an object that is already live and has no source wired, unlike in MakeHandler. The
  // calls below pass by returning at all.
  auto& lonely = bare.AddComponent<AudioHandler>();
  EXPECT_EQ(lonely.Problem(), "no audio source");
  for (const Effect& effect : kEffects) (lonely.*effect.play)();
}

// The game's own clips: every id of the settings file names a clip of the clip list, and each
// effect sounds for its clip's length over its pitch.
TEST_F(AudioHandlerTest, TheRealClipsLoadAndPlay) {
  const std::filesystem::path assetDir = POPFIELD_ASSET_DIR;
  auto loaded = engine::LoadAudioClips(assetDir / "sounds.json", assets);
  ASSERT_TRUE(loaded) << loaded.Error().message;
  auto document = engine::LoadJsonFile(assetDir / "settings.json");
  ASSERT_TRUE(document) << document.Error().message;
  const engine::Json& record = (*document)["AudioHandler"];
  settings = {.dart_throw = record["dart_throw"],
              .dart_end = record["dart_end"],
              .explosion = record["explosion"],
              .pop_1 = record["pop_1"],
              .dart_remove = record["dart_remove"],
              .button = record["button"],
              .clear = record["clear"],
              .result_success = record["result_success"],
              .result_fail = record["result_fail"],
              .dark_burst = record["dark_burst"],
              .miss = record["miss"],
              .music = "",
              .volumes = {}};  // the lengths are measured here; the mix below
  AudioHandler& handler = MakeHandler();
  for (const Effect& effect : kEffects) {
    SCOPED_TRACE(effect.name);
    const std::string id = record[effect.field];
    auto clip = assets.Find<engine::AudioClip>(id);
    ASSERT_TRUE(clip) << id;
    EXPECT_EQ(clip->channels, 1);
    EXPECT_GT(clip->Duration(), 0.1);
    EXPECT_LT(clip->Duration(), 2.0);
    (handler.*effect.play)();
    const std::vector<float> out = Render(1.5);
    EXPECT_NEAR(static_cast<double>(SoundingFrames(out)), clip->FrameCount() / effect.pitch,
                0.01 * audiotest::kRate);
    EXPECT_GT(MiddleRms(out), 0.01);
  }
}

}  // namespace
}  // namespace game
