// The game's own mix: the real clips at the volumes of the real settings file, played through
// AudioHandler and measured in what the mixer puts out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../engine/audio/AudioTestSupport.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Scene.h"
#include "engine/di/Container.h"
#include "game/compose/DesignerData.h"
#include "game/feedback/AudioHandler.h"

namespace game {
namespace {

constexpr int kRate = audiotest::kRate;

double Db(double value) {
  return value > 0 ? 20.0 * std::log10(value) : -300.0;
}

// Energy over the whole render, as dB of a full-scale second.
double EnergyDb(const std::vector<float>& out) {
  double sum = 0;
  for (float v : out) sum += static_cast<double>(v) * v;
  return sum > 0 ? 10.0 * std::log10(sum / kRate) : -300.0;
}

double Peak(const std::vector<float>& out) {
  double peak = 0;
  for (float v : out) peak = std::max(peak, static_cast<double>(std::fabs(v)));
  return peak;
}

class AudioMixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto loaded = DesignerData::Load(POPFIELD_ASSET_DIR);
    ASSERT_TRUE(loaded) << loaded.Error().message;
    data = std::move(*loaded);
    settings = data->Settings().audioHandlerSettings;
  }

  // The handler on its own source and a fresh mono loopback device; `limited`: with the master
  // limiter of the real outputs.
  AudioHandler& MakeHandler(bool limited = false) {
    device = limited ? engine::AudioDevice::OpenLimitedLoopback(kRate, 1)
                     : engine::AudioDevice::OpenLoopback(kRate, 1);
    EXPECT_FALSE(device->IsSilent()) << device->SilentReason();
    container = std::make_unique<engine::Container>();
    container->BindInstance(*device);
    container->BindInstance(data->Assets());
    container->BindInstance(std::as_const(settings));
    scene = std::make_unique<engine::Scene>();
    scene->SetInjector(container->MakeInjector());
    engine::Object& object = scene->CreateDormantObject("Audio");
    source = &object.AddComponent<engine::AudioSource>();
    auto& handler = object.AddComponent<AudioHandler>();
    handler._audioSource = source;
    scene->BringToLife(object);
    EXPECT_EQ(handler.Problem(), "");
    return handler;
  }

  std::vector<float> Render(double seconds) {
    return device->Render(static_cast<int>(seconds * kRate));
  }

  void TearDown() override {
    scene.reset();  // the sources before their device
    device.reset();
  }

  std::unique_ptr<DesignerData> data;
  AudioHandler::Settings settings;
  std::unique_ptr<engine::AudioDevice> device;
  std::unique_ptr<engine::Container> container;
  std::unique_ptr<engine::Scene> scene;
  engine::AudioSource* source = nullptr;
};

struct Effect {
  const char* name;
  void (*play)(AudioHandler&);
};

const Effect kMix[] = {
    {"dart_throw", [](AudioHandler& h) { h.Play_throw(); }},
    {"dart_end", [](AudioHandler& h) { h.Play_dart_end(); }},
    {"explosion", [](AudioHandler& h) { h.Play_explosion(); }},
    {"pop_1", [](AudioHandler& h) { h.Play_pop(1); }},
    {"pop_1 x13", [](AudioHandler& h) { h.Play_pop(13); }},
    {"dart_remove", [](AudioHandler& h) { h.Play_dart_remove(); }},
    {"button", [](AudioHandler& h) { h.Play_button(); }},
    {"clear", [](AudioHandler& h) { h.Play_clear(); }},
    {"result_success", [](AudioHandler& h) { h.Play_result_success(); }},
    {"result_fail", [](AudioHandler& h) { h.Play_result_fail(); }},
    {"dark_burst", [](AudioHandler& h) { h.Play_dark_burst(); }},
    {"miss", [](AudioHandler& h) { h.Play_miss(); }},
};

// Each sound alone in the mix: the burst of a balloon (the game's payoff, a plain pop and one at
// the top of a combo) and a bomb's carry more energy than the throw's whoosh, which is heard at
// every throw. The figures are printed for the record.
TEST_F(AudioMixTest, PopsAndBurstsCarryMoreThanTheThrowAndNoSoundClips) {
  settings.music = "";
  AudioHandler& handler = MakeHandler();
  std::map<std::string, double> energy;
  for (const Effect& effect : kMix) {
    effect.play(handler);
    const std::vector<float> out = Render(1.6);
    const size_t sounding = audiotest::SoundingFrames(out);
    ASSERT_GT(sounding, 0u) << effect.name;
    energy[effect.name] = EnergyDb(out);
    std::printf("%-15s energy %6.1f dB, RMS %6.1f dBFS over %.2f s, peak %6.1f dBFS\n", effect.name,
                energy[effect.name], Db(audiotest::Rms(out, 0, sounding)),
                static_cast<double>(sounding) / kRate, Db(Peak(out)));
    EXPECT_LT(Peak(out), 1.0) << effect.name;
  }
  for (const char* burst : {"pop_1", "pop_1 x13", "explosion", "dark_burst"})
    EXPECT_GT(energy[burst], energy["dart_throw"]) << burst;
  // The miss is a soft thud, under the throw.
  EXPECT_LT(energy["miss"], energy["dart_throw"]);
}

// A chain of bombs starts twenty explosions 60 ms apart: each sounds to its end, so the mix is
// the sum of twenty single explosions (measured without the limiter, which keeps the mix linear).
TEST_F(AudioMixTest, AChainOfTwentyBurstsKeepsEveryExplosion) {
  settings.music = "";
  AudioHandler& handler = MakeHandler();
  handler.Play_explosion();
  const std::vector<float> single = Render(1.5);
  const size_t length = audiotest::SoundingFrames(single);
  ASSERT_GT(length, static_cast<size_t>(kRate));

  constexpr int kBursts = 20;
  constexpr int kGap = kRate * 60 / 1000;
  std::vector<float> chain;
  for (int i = 0; i < kBursts; ++i) {
    handler.Play_explosion();
    const std::vector<float> part = device->Render(kGap);
    chain.insert(chain.end(), part.begin(), part.end());
  }
  const std::vector<float> rest = Render(1.5);
  chain.insert(chain.end(), rest.begin(), rest.end());
  EXPECT_EQ(source->PlayCount(), static_cast<uint64_t>(kBursts + 1));

  std::vector<double> expected(chain.size(), 0.0);
  for (int i = 0; i < kBursts; ++i)
    for (size_t f = 0; f < length && i * kGap + f < expected.size(); ++f)
      expected[i * kGap + f] += single[f];
  double error = 0, power = 0;
  for (size_t f = 0; f < chain.size(); ++f) {
    error += (chain[f] - expected[f]) * (chain[f] - expected[f]);
    power += expected[f] * expected[f];
  }
  EXPECT_LT(std::sqrt(error / power), 0.01) << "explosions were cut";
}

// The busiest moment: the chain of twenty explosions over pops, throws and the music. Summed
// plainly it passes full scale; through the master limiter of the real outputs it never does.
TEST_F(AudioMixTest, TheLimitedMasterNeverClips) {
  const auto busiestPeak = [this](bool limited) {
    AudioHandler& handler = MakeHandler(limited);
    scene->Frame(1 / 60.0f);  // the music starts
    EXPECT_TRUE(handler.IsMusicPlaying());
    std::vector<float> out;
    for (int i = 0; i < 20; ++i) {
      handler.Play_explosion();
      handler.Play_pop(i + 1);
      if (i % 5 == 0) handler.Play_throw();
      const std::vector<float> part = device->Render(kRate / 20);
      out.insert(out.end(), part.begin(), part.end());
    }
    const std::vector<float> rest = Render(1.0);
    out.insert(out.end(), rest.begin(), rest.end());
    return Peak(out);
  };
  EXPECT_GT(busiestPeak(false), 1.0);
  EXPECT_LE(busiestPeak(true), 1.0 + 1e-6);  // full scale, to the float's last place
}

}  // namespace
}  // namespace game
