// Plays a video clip on its object, in scaled game time: the picture of the current moment as
// RGBA pixels for the renderer to put on a texture (FrameVersion() changes with each new
// picture), looping by default. It makes no sound at all: the decoder reads no sound, and the
// mute flags of the sound tracks are only kept so that callers can say what they want.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/video/VideoDecoder.h"

namespace engine {

class VideoPlayer : public Component {
 public:
  VideoPlayer();
  ~VideoPlayer() override;

  bool isLooping = true;  // designer-set

  // Sets the clip and goes back to its start; playing goes on with the new clip.
  void SetClip(const VideoClip& clip);
  const VideoClip& Clip() const { return clip_; }
  void SetDirectAudioMute(int track, bool mute);
  bool GetDirectAudioMute(int track) const;

  // Opens the clip if needed and shows its first picture at once. A clip that cannot be read
  // leaves the player stopped with Error() set (one line) and no picture.
  void Play();
  void Pause() { playing_ = false; }
  // Stops and goes back to the start.
  void Stop();
  // The clip's clock runs every frame, but pictures are decoded only when someone asks for
  // them (the renderer, a test): a headless run or a hidden panel decodes nothing. Every query
  // below first catches the decoder up with the clock.
  bool IsPlaying() {
    CatchUp();
    return playing_;
  }
  // Seconds into the current pass of the clip.
  double Time() {
    CatchUp();
    return time_;
  }

  const VideoFrame* CurrentFrame() {
    CatchUp();
    return hasCurrent_ ? &current_ : nullptr;
  }
  uint64_t FrameVersion() {
    CatchUp();
    return version_;
  }
  const std::string& Error() {
    CatchUp();
    return error_;
  }

  // Moves the playing clip on by `seconds` (OnUpdate does this with the frame's scaled time).
  void Advance(double seconds);

 protected:
  void OnUpdate() override;

 private:
  bool EnsureOpen();
  void Restart();
  void Catch();
  void CatchUp() {
    const bool due = behind_;
    behind_ = false;
    if (due && playing_ && decoder_) Catch();
  }

  VideoClip clip_;
  std::unique_ptr<VideoDecoder> decoder_;
  VideoFrame current_;
  VideoFrame next_;
  bool hasCurrent_ = false;
  bool hasNext_ = false;
  bool playing_ = false;
  bool behind_ = false;  // the clock moved since the last decode, or the decoder was not ready
  double time_ = 0;
  uint64_t version_ = 0;
  std::string error_;
  std::vector<int> mutedTracks_;
};

}  // namespace engine
