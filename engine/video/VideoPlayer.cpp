#include "engine/video/VideoPlayer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Scene.h"

namespace engine {

namespace {

// Frame times are read from the file; a hair of tolerance shows a frame on the frame it is due.
constexpr double kTimeTolerance = 1e-6;
constexpr double kFallbackFrameRate = 30.0;

}  // namespace

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::SetClip(const VideoClip& clip) {
  if (clip.file != clip_.file) {
    decoder_.reset();
    error_.clear();
  }
  clip_ = clip;
  Restart();
  if (playing_) Play();
}

void VideoPlayer::SetDirectAudioMute(int track, bool mute) {
  auto found = std::find(mutedTracks_.begin(), mutedTracks_.end(), track);
  if (mute && found == mutedTracks_.end()) mutedTracks_.push_back(track);
  if (!mute && found != mutedTracks_.end()) mutedTracks_.erase(found);
}

bool VideoPlayer::GetDirectAudioMute(int track) const {
  return std::find(mutedTracks_.begin(), mutedTracks_.end(), track) != mutedTracks_.end();
}

void VideoPlayer::Play() {
  if (!EnsureOpen()) {
    playing_ = false;
    return;
  }
  playing_ = true;
  if (!hasCurrent_) Catch();
}

void VideoPlayer::Stop() {
  playing_ = false;
  Restart();
}

void VideoPlayer::Restart() {
  time_ = 0;
  hasCurrent_ = false;
  hasNext_ = false;
  if (decoder_ && !decoder_->Rewind()) {
    error_ = decoder_->Error();
    decoder_.reset();
  }
}

bool VideoPlayer::EnsureOpen() {
  if (decoder_) return true;
  if (!error_.empty() || clip_.file.empty()) return false;
  auto opened = VideoDecoder::Open(clip_.file);
  if (!opened) {
    error_ = opened.Error().message;
    return false;
  }
  decoder_ = std::move(*opened);
  return true;
}

void VideoPlayer::OnUpdate() {
  if (playing_) Advance(GetScene().Time().deltaTime);
}

void VideoPlayer::Advance(double seconds) {
  if (!playing_ || !decoder_) return;
  if (std::isfinite(seconds) && seconds > 0) time_ += seconds;
  behind_ = true;
}

// Shows the last frame due at time_, decoding ahead by one frame and looping at the end.
void VideoPlayer::Catch() {
  // Still opening: the next query tries again, with the clock where it is by then.
  if (!decoder_->IsReady()) {
    behind_ = true;
    return;
  }
  bool framesSinceRewind = hasCurrent_;
  for (;;) {
    if (!hasNext_) {
      if (decoder_->DecodeNext(next_)) {
        hasNext_ = true;
        framesSinceRewind = true;
      } else if (!decoder_->Error().empty() || !framesSinceRewind) {
        // Damaged, or a clip that gives no picture at all: stop rather than spin.
        error_ = decoder_->Error().empty() ? clip_.file + ": the clip has no picture"
                                           : decoder_->Error();
        playing_ = false;
        decoder_.reset();
        return;
      } else {
        // The last picture stays for one frame's time; the pass ends after it.
        const double rate = decoder_->FrameRate() > 0 ? decoder_->FrameRate() : kFallbackFrameRate;
        const double passLength = std::max(current_.time + 1.0 / rate, 1.0 / rate);
        if (time_ + kTimeTolerance < passLength) return;
        if (!isLooping) {
          playing_ = false;
          time_ = passLength;
          return;
        }
        if (!decoder_->Rewind()) {
          error_ = decoder_->Error();
          playing_ = false;
          decoder_.reset();
          return;
        }
        // A long frame may span several passes; only the time within the last one matters.
        time_ = std::fmod(std::max(time_ - passLength, 0.0), passLength);
        framesSinceRewind = false;
        continue;
      }
    }
    if (next_.time > time_ + kTimeTolerance && hasCurrent_) return;
    std::swap(current_, next_);
    hasNext_ = false;
    hasCurrent_ = true;
    ++version_;
  }
}

}  // namespace engine
