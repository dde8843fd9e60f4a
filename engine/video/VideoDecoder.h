// Decodes the picture of a video file, frame by frame, into RGBA pixels for a texture. Sound is
// never decoded: every stream but the picture is discarded as it is read. Rewind starts the clip
// over, for looping. One decoder per clip, main thread only; decoding is synchronous and meant
// for short, small clips (promotion videos).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/LoadResult.h"

namespace engine {

// A video clip of the assets: the file it plays.
struct VideoClip {
  std::string file;
};

struct VideoFrame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
  double time = 0;            // seconds from the start of the clip
  int64_t index = 0;          // frames decoded since the clip (re)started, from 0
};

class VideoDecoder {
 public:
  // Opens the file and its best picture stream. Anything unreadable (missing, damaged, no
  // picture, an unknown codec, absurd dimensions) gives one line naming the file.
  static LoadResult<std::unique_ptr<VideoDecoder>> Open(const std::filesystem::path& file);
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  int Width() const;
  int Height() const;
  // Frames per second as the file states it (0 when it does not).
  double FrameRate() const;
  // Seconds, as the container states it (0 when unknown).
  double Duration() const;
  // How many streams of the file are not the picture (sound, subtitles); none of them is decoded.
  int IgnoredStreamCount() const;

  // False while a decoder that opens its clip in the background (the browser's) has no picture
  // to give yet: no frame is asked for then, and the size may still read 0. Always true for a
  // decoder that opens the clip in Open().
  bool IsReady() const;
  // The next frame into `out` (its buffer reused); false at the end of the clip or on a damaged
  // part that cannot be passed (Error() says which).
  bool DecodeNext(VideoFrame& out);
  // Back to the first frame.
  bool Rewind();
  // Empty unless decoding failed.
  const std::string& Error() const;

 private:
  struct State;
  explicit VideoDecoder(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace engine
