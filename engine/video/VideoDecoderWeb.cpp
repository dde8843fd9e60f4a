// The browser build has no video decoder yet: every clip fails to open with one line, so a
// player stays stopped with no picture and whatever shows it keeps its still colour. The
// browser's own decoder (or frame sheets made at build time) takes this place later.
#include "engine/video/VideoDecoder.h"

namespace engine {

struct VideoDecoder::State {
  std::string error;
};

LoadResult<std::unique_ptr<VideoDecoder>> VideoDecoder::Open(const std::filesystem::path& file) {
  return LoadError{file.string() + ": video clips do not play in the browser build yet"};
}

VideoDecoder::VideoDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
VideoDecoder::~VideoDecoder() = default;

int VideoDecoder::Width() const {
  return 0;
}
int VideoDecoder::Height() const {
  return 0;
}
double VideoDecoder::FrameRate() const {
  return 0;
}
double VideoDecoder::Duration() const {
  return 0;
}
int VideoDecoder::IgnoredStreamCount() const {
  return 0;
}
bool VideoDecoder::DecodeNext(VideoFrame&) {
  return false;
}
bool VideoDecoder::Rewind() {
  return false;
}
const std::string& VideoDecoder::Error() const {
  return state_->error;
}

}  // namespace engine
