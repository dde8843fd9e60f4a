// The browser build's video decoder: the browser's own. The clip's bytes (from the packed assets)
// play, muted and looping, in a video element that is never shown; each frame asked for is the
// element's current picture, copied through a small 2D canvas into the RGBA buffer the renderer
// uploads. The clips ship once, as they are, and nothing decodes video in the WebAssembly code.
//
// The element plays on the browser's clock and the player asks on the game's (scaled, paused
// with the game): frames are numbered at a fixed rate along the game's clock, and the element is
// moved to the frame's time whenever the two drift apart by more than a few frames, so the
// picture follows the game's time without a seek on every frame. The element opens the clip in
// the background: until its first picture is there the decoder is not ready and gives none.
#include <emscripten.h>

#include <cstdint>

#include "engine/video/VideoDecoder.h"

namespace engine {

namespace {

// The rate the picture is sampled at along the game's clock (the element has no frame rate to
// read); the promotion clips are made at it.
constexpr double kFrameRate = 30;
// Farther apart than this (seconds, round the loop) and the element is moved to the game's time.
constexpr double kMaxDrift = 0.25;

// The page's side: one entry per open clip in Module.popfieldVideos, by a number the C++ side
// keeps. 0 is no clip: the file could not be read.
// clang-format off
EM_JS(int, ClipOpen, (const char* fileText), {
  let bytes;
  try {
    bytes = FS.readFile(UTF8ToString(fileText));
  } catch (error) {
    return 0;
  }
  const clips = Module.popfieldVideos || (Module.popfieldVideos = {next: 1, open: {}});
  const video = document.createElement('video');
  video.muted = true;
  video.defaultMuted = true;
  video.playsInline = true;
  video.loop = true;
  video.preload = 'auto';
  const clip = {video, url: URL.createObjectURL(new Blob([bytes], {type: 'video/webm'})),
                ready: false, error: "", starting: false, canvas: null, context: null};
  video.addEventListener('loadeddata', () => { clip.ready = true; });
  video.addEventListener('error', () => {
    clip.error = (video.error && video.error.message) || 'the browser cannot decode it';
  });
  video.src = clip.url;
  const id = clips.next++;
  clips.open[id] = clip;
  return id;
});

EM_JS(void, ClipClose, (int id), {
  const clips = Module.popfieldVideos;
  const clip = clips && clips.open[id];
  if (!clip) return;
  delete clips.open[id];
  clip.video.pause();
  clip.video.removeAttribute('src');
  clip.video.load();
  URL.revokeObjectURL(clip.url);
});

/* 0 opening, 1 ready, 2 failed. */
EM_JS(int, ClipState, (int id), {
  const clip = Module.popfieldVideos.open[id];
  if (clip.error) return 2;
  return clip.ready && clip.video.videoWidth > 0 ? 1 : 0;
});

/* The failure's text into `out` (at most `size` bytes with its end). */
EM_JS(void, ClipError, (int id, char* out, int size), {
  stringToUTF8(Module.popfieldVideos.open[id].error, out, size);
});

/* What = 0 width, 1 height, 2 duration. */
EM_JS(double, ClipFact, (int id, int what), {
  const video = Module.popfieldVideos.open[id].video;
  const value = what == 0 ? video.videoWidth : what == 1 ? video.videoHeight : video.duration;
  return Number.isFinite(value) ? value : 0;
});

EM_JS(void, ClipSeek, (int id, double time), {
  const video = Module.popfieldVideos.open[id].video;
  if (video.readyState >= 1) video.currentTime = time;
});

/* The picture at about `time` into `out` (width * height * 4 bytes); 0 when there is none. */
EM_JS(int, ClipPicture, (int id, uint8_t* out, int width, int height, double time, double maxDrift), {
  const clip = Module.popfieldVideos.open[id];
  if (!clip || !clip.ready || clip.error) return 0;
  const video = clip.video;
  /* Started on the first picture asked for, and again whenever the browser paused it (a page in
     the background). Muted, so no gesture is needed; a refusal only leaves the picture still. */
  if (video.paused && !clip.starting) {
    clip.starting = true;
    const started = () => { clip.starting = false; };
    video.play().then(started, started);
  }
  const length = video.duration;
  let drift = Math.abs(video.currentTime - time);
  if (Number.isFinite(length) && length > 0) drift = Math.min(drift, length - drift);
  if (drift > maxDrift && !video.seeking) video.currentTime = time;
  if (!clip.canvas) {
    clip.canvas = document.createElement('canvas');
    clip.context = clip.canvas.getContext('2d', {willReadFrequently: true});
  }
  if (clip.canvas.width != width || clip.canvas.height != height) {
    clip.canvas.width = width;
    clip.canvas.height = height;
  }
  clip.context.drawImage(video, 0, 0, width, height);
  HEAPU8.set(clip.context.getImageData(0, 0, width, height).data, out);
  return 1;
});
// clang-format on

}  // namespace

struct VideoDecoder::State {
  std::string file;
  int clip = 0;
  int64_t index = 0;  // frames given since the clip (re)started
  std::string error;
};

LoadResult<std::unique_ptr<VideoDecoder>> VideoDecoder::Open(const std::filesystem::path& file) {
  const int clip = ClipOpen(file.string().c_str());
  if (clip == 0) return LoadError{file.string() + ": cannot read the clip"};
  auto state = std::make_unique<State>();
  state->file = file.string();
  state->clip = clip;
  return std::unique_ptr<VideoDecoder>(new VideoDecoder(std::move(state)));
}

VideoDecoder::VideoDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}

VideoDecoder::~VideoDecoder() {
  ClipClose(state_->clip);
}

int VideoDecoder::Width() const {
  return static_cast<int>(ClipFact(state_->clip, 0));
}
int VideoDecoder::Height() const {
  return static_cast<int>(ClipFact(state_->clip, 1));
}
double VideoDecoder::FrameRate() const {
  return kFrameRate;
}
double VideoDecoder::Duration() const {
  return ClipFact(state_->clip, 2);
}
int VideoDecoder::IgnoredStreamCount() const {
  return 0;
}

bool VideoDecoder::IsReady() const {
  return ClipState(state_->clip) != 0;
}

bool VideoDecoder::DecodeNext(VideoFrame& out) {
  State& s = *state_;
  if (ClipState(s.clip) == 2) {
    if (s.error.empty()) {
      char why[256] = {};
      ClipError(s.clip, why, sizeof why);
      s.error = s.file + ": the browser cannot play the clip (" + why + ")";
    }
    return false;
  }
  const double time = static_cast<double>(s.index) / kFrameRate;
  // The end of the pass: the player loops by rewinding.
  if (time + 1e-6 >= Duration()) return false;
  const int width = Width(), height = Height();
  if (width <= 0 || height <= 0) return false;
  out.width = width;
  out.height = height;
  out.rgba.resize(static_cast<size_t>(width) * height * 4);
  if (!ClipPicture(s.clip, out.rgba.data(), width, height, time, kMaxDrift)) return false;
  out.time = time;
  out.index = s.index++;
  return true;
}

bool VideoDecoder::Rewind() {
  state_->index = 0;
  ClipSeek(state_->clip, 0);
  return true;
}

const std::string& VideoDecoder::Error() const {
  return state_->error;
}

}  // namespace engine
