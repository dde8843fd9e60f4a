// The desktop's video decoder: WebM files with a VP8 or VP9 picture track. The clips are small,
// so Open reads the whole file and lists the picture's frames (where each lies in the file and
// when it is shown) with libwebm's parser; DecodeNext hands them to libvpx one at a time and
// converts the decoded picture to RGBA. Nothing of the file is read again while it plays.
#include "engine/video/VideoDecoder.h"

#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>
#include <webm/callback.h>
#include <webm/reader.h>
#include <webm/status.h>
#include <webm/webm_parser.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>
#include <utility>

namespace engine {

namespace {

// Larger pictures are refused rather than allocated: a damaged header must not ask for gigabytes.
constexpr int kMaxDimension = 4096;
// A picture buffer of the decoder (with its borders) is never larger than this.
constexpr size_t kMaxFrameBufferBytes = 64u << 20;
// Promotion clips are tens of kilobytes; a file far larger is not one.
constexpr uintmax_t kMaxFileBytes = 64u << 20;

bool SaneSize(uint64_t width, uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxDimension && height <= kMaxDimension;
}

std::string SizeText(uint64_t width, uint64_t height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// Reads the parser's input from the file's bytes, so that a frame's place in the file is its
// place in the buffer.
class BytesReader : public webm::Reader {
 public:
  explicit BytesReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

  webm::Status Read(std::size_t count, std::uint8_t* buffer, std::uint64_t* done) override {
    const uint64_t n = std::min<uint64_t>(count, bytes_.size() - position_);
    *done = n;
    if (n == 0) return webm::Status(webm::Status::kEndOfFile);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return webm::Status(n == count ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
  }
  webm::Status Skip(std::uint64_t count, std::uint64_t* done) override {
    const uint64_t n = std::min<uint64_t>(count, bytes_.size() - position_);
    *done = n;
    if (n == 0) return webm::Status(webm::Status::kEndOfFile);
    position_ += n;
    return webm::Status(n == count ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
  }
  std::uint64_t Position() const override { return position_; }

 private:
  const std::vector<uint8_t>& bytes_;
  uint64_t position_ = 0;
};

struct Frame {
  size_t offset = 0;  // in the file's bytes
  size_t size = 0;
  double time = 0;  // seconds, as the container states it
};

struct Track {
  uint64_t number = 0;
  webm::TrackType type = webm::TrackType::kVideo;
  std::string codec;
  uint64_t width = 0, height = 0;
  uint64_t frameNanoseconds = 0;  // 0 when the file does not say
};

// Collects the tracks, the segment's facts and the frames of the first picture track.
class Index : public webm::Callback {
 public:
  explicit Index(size_t fileSize) : fileSize_(fileSize) {}

  std::vector<Track> tracks;
  std::vector<Frame> frames;
  uint64_t timecodeScale = 1000000;  // nanoseconds per unit of the file's times
  double duration = 0;               // in units of timecodeScale; 0 when unknown
  bool cutShort = false;             // a frame runs past the end of the file
  const Track* Picture() const { return picture_ < 0 ? nullptr : &tracks[picture_]; }

  webm::Status OnInfo(const webm::ElementMetadata&, const webm::Info& info) override {
    if (info.timecode_scale.value() > 0) timecodeScale = info.timecode_scale.value();
    if (info.duration.is_present() && std::isfinite(info.duration.value()) &&
        info.duration.value() > 0)
      duration = info.duration.value();
    return Ok();
  }

  webm::Status OnTrackEntry(const webm::ElementMetadata&, const webm::TrackEntry& entry) override {
    Track track;
    track.number = entry.track_number.value();
    track.type = entry.track_type.value();
    track.codec = entry.codec_id.value();
    track.frameNanoseconds = entry.default_duration.value();
    if (entry.video.is_present()) {
      track.width = entry.video.value().pixel_width.value();
      track.height = entry.video.value().pixel_height.value();
    }
    tracks.push_back(std::move(track));
    if (picture_ < 0 && tracks.back().type == webm::TrackType::kVideo)
      picture_ = static_cast<int>(tracks.size()) - 1;
    return Ok();
  }

  webm::Status OnClusterBegin(const webm::ElementMetadata&, const webm::Cluster& cluster,
                              webm::Action* action) override {
    clusterTime_ = cluster.timecode.value();
    *action = webm::Action::kRead;
    return Ok();
  }
  webm::Status OnSimpleBlockBegin(const webm::ElementMetadata&, const webm::SimpleBlock& block,
                                  webm::Action* action) override {
    return BlockBegin(block, action);
  }
  webm::Status OnBlockBegin(const webm::ElementMetadata&, const webm::Block& block,
                            webm::Action* action) override {
    return BlockBegin(block, action);
  }

  webm::Status OnFrame(const webm::FrameMetadata& metadata, webm::Reader* reader,
                       std::uint64_t* remaining) override {
    const bool ours = blockIsPicture_;
    if (ours && (metadata.position > fileSize_ || metadata.size > fileSize_ - metadata.position)) {
      cutShort = true;
      return webm::Status(webm::Status::kEndOfFile);
    }
    while (*remaining > 0) {
      uint64_t skipped = 0;
      const webm::Status status = reader->Skip(*remaining, &skipped);
      *remaining -= skipped;
      if (status.code != webm::Status::kOkCompleted && status.code != webm::Status::kOkPartial)
        return status;
    }
    if (ours && metadata.size > 0) {
      // Laced frames share their block's time; each one after the first is a frame later.
      const Track& track = tracks[picture_];
      const double unit = static_cast<double>(timecodeScale) * 1e-9;
      double time = (static_cast<double>(clusterTime_) + blockTime_) * unit;
      time +=
          static_cast<double>(frameInBlock_++) * static_cast<double>(track.frameNanoseconds) * 1e-9;
      frames.push_back(
          {static_cast<size_t>(metadata.position), static_cast<size_t>(metadata.size), time});
    }
    return Ok();
  }

 private:
  static webm::Status Ok() { return webm::Status(webm::Status::kOkCompleted); }

  webm::Status BlockBegin(const webm::Block& block, webm::Action* action) {
    blockIsPicture_ = picture_ >= 0 && block.track_number == tracks[picture_].number;
    blockTime_ = block.timecode;
    frameInBlock_ = 0;
    *action = webm::Action::kRead;
    return Ok();
  }

  size_t fileSize_;
  int picture_ = -1;
  uint64_t clusterTime_ = 0;
  int blockTime_ = 0;
  bool blockIsPicture_ = false;
  int frameInBlock_ = 0;
};

// Frames per second from a frame's length in nanoseconds. The file stores the length rounded to
// whole nanoseconds, so a rate within a hair of a whole (or a 1000/1001 broadcast) rate is taken
// as that rate.
double RateOf(uint64_t frameNanoseconds) {
  if (frameNanoseconds == 0) return 0;
  const double rate = 1e9 / static_cast<double>(frameNanoseconds);
  if (std::abs(rate - std::round(rate)) < 1e-4) return std::round(rate);
  const double broadcast = rate * 1.001;
  if (std::abs(broadcast - std::round(broadcast)) < 1e-4) return std::round(broadcast) / 1.001;
  return rate;
}

// Y'CbCr of the decoder's picture to RGBA, with the matrix and range the stream states
// (BT.601 studio range when it states none).
struct ColourMatrix {
  int yScale, yOffset, crToR, cbToG, crToG, cbToB;  // 16.16 fixed point
};

ColourMatrix MatrixOf(const vpx_image_t& image) {
  const bool full = image.range == VPX_CR_FULL_RANGE;
  const bool hd = image.cs == VPX_CS_BT_709;
  const double kr = hd ? 0.2126 : 0.299, kb = hd ? 0.0722 : 0.114, kg = 1 - kr - kb;
  const double yScale = full ? 1.0 : 255.0 / 219.0;
  const double cScale = full ? 1.0 : 255.0 / 224.0;
  auto fixed = [](double v) { return static_cast<int>(std::lround(v * 65536)); };
  return {fixed(yScale),
          full ? 0 : 16,
          fixed(2 * (1 - kr) * cScale),
          fixed(2 * (1 - kb) * kb / kg * cScale),
          fixed(2 * (1 - kr) * kr / kg * cScale),
          fixed(2 * (1 - kb) * cScale)};
}

uint8_t Clamp8(int value) {
  return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

void ToRgba(const vpx_image_t& image, std::vector<uint8_t>& rgba) {
  const int width = static_cast<int>(image.d_w), height = static_cast<int>(image.d_h);
  const ColourMatrix m = MatrixOf(image);
  rgba.resize(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    const uint8_t* luma = image.planes[VPX_PLANE_Y] + static_cast<ptrdiff_t>(y) * image.stride[0];
    const int cy = y >> image.y_chroma_shift;
    const uint8_t* cb = image.planes[VPX_PLANE_U] + static_cast<ptrdiff_t>(cy) * image.stride[1];
    const uint8_t* cr = image.planes[VPX_PLANE_V] + static_cast<ptrdiff_t>(cy) * image.stride[2];
    uint8_t* out = rgba.data() + static_cast<size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x, out += 4) {
      const int cx = x >> image.x_chroma_shift;
      const int l = (luma[x] - m.yOffset) * m.yScale;
      const int u = cb[cx] - 128, v = cr[cx] - 128;
      out[0] = Clamp8((l + m.crToR * v + 32768) >> 16);
      out[1] = Clamp8((l - m.cbToG * u - m.crToG * v + 32768) >> 16);
      out[2] = Clamp8((l + m.cbToB * u + 32768) >> 16);
      out[3] = 255;
    }
  }
}

// The decoder's picture buffers, handed out by size so that a damaged frame that asks for a huge
// picture fails to decode instead of allocating it.
struct BufferPool {
  struct Buffer {
    std::vector<uint8_t> bytes;
    bool inUse = false;
  };
  std::vector<std::unique_ptr<Buffer>> buffers;

  static int Get(void* self, size_t size, vpx_codec_frame_buffer_t* out) {
    if (size > kMaxFrameBufferBytes) return -1;
    auto& pool = *static_cast<BufferPool*>(self);
    Buffer* free = nullptr;
    for (auto& buffer : pool.buffers)
      if (!buffer->inUse) {
        free = buffer.get();
        break;
      }
    if (!free) free = pool.buffers.emplace_back(std::make_unique<Buffer>()).get();
    // The decoder expects every buffer it gets zeroed.
    free->bytes.assign(size, 0);
    free->inUse = true;
    out->data = free->bytes.data();
    out->size = size;
    out->priv = free;
    return 0;
  }
  static int Release(void*, vpx_codec_frame_buffer_t* buffer) {
    if (buffer->priv) static_cast<Buffer*>(buffer->priv)->inUse = false;
    return 0;
  }
};

}  // namespace

struct VideoDecoder::State {
  std::string file;
  std::vector<uint8_t> bytes;
  std::vector<Frame> frames;
  vpx_codec_iface_t* codec = nullptr;
  int width = 0, height = 0;
  double frameRate = 0;
  double duration = 0;
  int ignoredStreams = 0;

  vpx_codec_ctx_t context{};
  bool contextOpen = false;
  BufferPool pool;
  size_t next = 0;  // the next frame to decode
  int64_t decoded = 0;
  std::string error;

  ~State() { Close(); }

  void Close() {
    if (contextOpen) vpx_codec_destroy(&context);
    contextOpen = false;
  }

  // A fresh decoder: starting over from the first frame decodes exactly as the first pass did.
  bool Start() {
    Close();
    vpx_codec_dec_cfg_t config{};
    // One thread: the clips are small, and the frames come out in the same way every run.
    config.threads = 1;
    config.w = static_cast<unsigned>(width);
    config.h = static_cast<unsigned>(height);
    if (vpx_codec_dec_init(&context, codec, &config, 0) != VPX_CODEC_OK) {
      error = file + ": cannot start the decoder: " + vpx_codec_error(&context);
      return false;
    }
    contextOpen = true;
    if (codec == vpx_codec_vp9_dx() &&
        vpx_codec_set_frame_buffer_functions(&context, BufferPool::Get, BufferPool::Release,
                                             &pool) != VPX_CODEC_OK) {
      error = file + ": cannot start the decoder: " + vpx_codec_error(&context);
      Close();
      return false;
    }
    next = 0;
    decoded = 0;
    return true;
  }

  // Whether the frame may go to the decoder: a key frame states its size, and one beyond the
  // limit is never decoded (the only way a VP8 picture changes size; VP9's other ways are held
  // by the buffer pool).
  bool FrameSizeSane(const Frame& frame) const {
    vpx_codec_stream_info_t info{};
    info.sz = sizeof info;
    if (vpx_codec_peek_stream_info(codec, bytes.data() + frame.offset,
                                   static_cast<unsigned>(frame.size), &info) != VPX_CODEC_OK)
      return true;  // not a key frame, or one the decoder will refuse itself
    return !info.is_kf || SaneSize(info.w, info.h);
  }
};

LoadResult<std::unique_ptr<VideoDecoder>> VideoDecoder::Open(const std::filesystem::path& file) {
  auto state = std::make_unique<State>();
  state->file = file.string();
  auto fail = [&](const std::string& what) { return LoadError{state->file + ": " + what}; };

  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) return fail("cannot open the video: " + ec.message());
  if (size > kMaxFileBytes)
    return fail("the video is " + std::to_string(size) + " bytes (at most " +
                std::to_string(kMaxFileBytes) + ")");
  std::ifstream in(file, std::ios::binary);
  state->bytes.resize(static_cast<size_t>(size));
  if (!in ||
      !in.read(reinterpret_cast<char*>(state->bytes.data()), static_cast<std::streamsize>(size)))
    return fail("cannot read the video");

  static constexpr uint8_t kMagic[] = {0x1A, 0x45, 0xDF, 0xA3};  // the EBML header's ID
  if (state->bytes.size() < sizeof kMagic ||
      !std::equal(std::begin(kMagic), std::end(kMagic), state->bytes.begin()))
    return fail("not a WebM video (it does not start with the WebM header)");
  Index index(state->bytes.size());
  bool cutShort = false;
  {
    BytesReader reader(state->bytes);
    webm::WebmParser parser;
    const webm::Status status = parser.Feed(&index, &reader);
    // A file cut short, or damaged past its first frames, plays the frames before the cut or
    // the damage; one damaged before them is refused.
    if (status.is_parsing_error() && index.frames.empty())
      return fail("not a readable WebM video (damaged at byte " +
                  std::to_string(reader.Position()) + ")");
    cutShort = status.code == webm::Status::kEndOfFile || index.cutShort;
  }
  const std::string cut = " (cut short at " + std::to_string(state->bytes.size()) + " bytes)";
  const Track* picture = index.Picture();
  if (!picture) return fail("no picture track" + (cutShort ? cut : std::string()));
  if (picture->codec == "V_VP9") {
    state->codec = vpx_codec_vp9_dx();
  } else if (picture->codec == "V_VP8") {
    state->codec = vpx_codec_vp8_dx();
  } else {
    return fail("a picture in " + (picture->codec.empty() ? "no stated codec" : picture->codec) +
                ", which cannot be decoded (VP8 or VP9 only)");
  }
  if (!SaneSize(picture->width, picture->height))
    return fail("a picture of " + SizeText(picture->width, picture->height) +
                " (at most 4096 x 4096)");
  if (index.frames.empty())
    return fail("the picture track has no frames" + (cutShort ? cut : std::string()));

  state->width = static_cast<int>(picture->width);
  state->height = static_cast<int>(picture->height);
  state->frameRate = RateOf(picture->frameNanoseconds);
  state->ignoredStreams = static_cast<int>(index.tracks.size()) - 1;
  state->frames = std::move(index.frames);
  // Times from the clip's first frame; with a stated rate, times within one unit of the file's
  // clock of a frame's slot are that slot (the file rounds them to its unit).
  const double start = state->frames.front().time;
  const double unit = static_cast<double>(index.timecodeScale) * 1e-9;
  for (Frame& frame : state->frames) {
    frame.time -= start;
    if (state->frameRate > 0) {
      const double slot = std::round(frame.time * state->frameRate) / state->frameRate;
      if (std::abs(slot - frame.time) <= unit) frame.time = slot;
    }
  }
  state->duration = index.duration * unit;
  if (!(state->duration > 0) && state->frameRate > 0)
    state->duration = state->frames.back().time + 1 / state->frameRate;
  if (!state->Start()) return LoadError{state->error};
  return std::unique_ptr<VideoDecoder>(new VideoDecoder(std::move(state)));
}

VideoDecoder::VideoDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here because destroying the State needs its full type, which only this file has.
VideoDecoder::~VideoDecoder() = default;

int VideoDecoder::Width() const {
  return state_->width;
}
int VideoDecoder::Height() const {
  return state_->height;
}
double VideoDecoder::FrameRate() const {
  return state_->frameRate;
}
double VideoDecoder::Duration() const {
  return state_->duration;
}
int VideoDecoder::IgnoredStreamCount() const {
  return state_->ignoredStreams;
}
bool VideoDecoder::IsReady() const {
  return true;
}
const std::string& VideoDecoder::Error() const {
  return state_->error;
}

bool VideoDecoder::DecodeNext(VideoFrame& out) {
  State& s = *state_;
  if (!s.error.empty() || !s.contextOpen) return false;
  while (s.next < s.frames.size()) {
    const Frame& frame = s.frames[s.next++];
    // A damaged frame is skipped; the decoder picks up again at the next good one (at the
    // latest the next key frame).
    if (!s.FrameSizeSane(frame)) continue;
    if (vpx_codec_decode(&s.context, s.bytes.data() + frame.offset,
                         static_cast<unsigned>(frame.size), nullptr, 0) != VPX_CODEC_OK)
      continue;
    vpx_codec_iter_t iter = nullptr;
    const vpx_image_t* image = vpx_codec_get_frame(&s.context, &iter);
    if (!image) continue;  // a frame that is not shown
    if (!SaneSize(image->d_w, image->d_h)) {
      s.error = s.file + ": a frame of " + SizeText(image->d_w, image->d_h);
      return false;
    }
    if (image->fmt & VPX_IMG_FMT_HIGHBITDEPTH) {
      s.error = s.file + ": a picture of more than 8 bits a colour, which is not decoded";
      return false;
    }
    out.width = static_cast<int>(image->d_w);
    out.height = static_cast<int>(image->d_h);
    ToRgba(*image, out.rgba);
    out.time = frame.time;
    out.index = s.decoded++;
    return true;
  }
  return false;
}

bool VideoDecoder::Rewind() {
  return state_->Start();
}

}  // namespace engine
