// Clips made in memory and measurements of rendered sound, for the audio tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace audiotest {

constexpr int kRate = 44100;

// A steady sine tone: easy to measure, with no silence of its own before its end.
inline std::shared_ptr<const engine::AudioClip> Tone(double seconds, double hz = 220.0,
                                                     double amplitude = 0.5) {
  auto clip = std::make_shared<engine::AudioClip>();
  clip->id = "tone";
  clip->sampleRate = kRate;
  const auto frames = static_cast<size_t>(seconds * kRate);
  clip->samples.resize(frames);
  for (size_t i = 0; i < frames; ++i)
    clip->samples[i] = static_cast<int16_t>(std::lround(
        amplitude * 32767.0 * std::sin(2 * M_PI * hz * static_cast<double>(i) / kRate)));
  return clip;
}

// Frames up to the last one that is not silent.
inline size_t SoundingFrames(const std::vector<float>& mono) {
  for (size_t i = mono.size(); i > 0; --i)
    if (std::fabs(mono[i - 1]) > 1e-4f) return i;
  return 0;
}

// Root mean square over the middle half of the sounding part, clear of the start and the end.
inline double MiddleRms(const std::vector<float>& mono) {
  const size_t sounding = SoundingFrames(mono);
  const size_t from = sounding / 4, to = sounding * 3 / 4;
  if (to <= from) return 0;
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(mono[i]) * mono[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

inline double Rms(const std::vector<float>& mono, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(mono[i]) * mono[i];
  return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
}

}  // namespace audiotest
