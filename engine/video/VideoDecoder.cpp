/*
 * Opens a video file with FFmpeg and hands out its pictures one at a time as RGBA with a time in
 * seconds. Open builds a State holding the library objects, and the decoder it returns owns that
 * State. DecodeNext moves packets from the file to the codec until a picture comes out, which
 * Convert turns into the caller's frame. Rewind resets the file position, the codec and the
 * counters together so that decoding can start over.
 */
#include "engine/video/VideoDecoder.h"

#include <mutex>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswscale/swscale.h>
}

namespace engine {

namespace {

// Larger pictures are refused rather than allocated: a damaged header must not ask for gigabytes.
constexpr int kMaxDimension = 4096;

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// The library's own log would print a line per damaged packet; our errors say what matters once.
void QuietLibraryLog() {
  // The log level belongs to the whole process, so it is set once however many videos are opened,
  // even from several threads.
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

bool SaneSize(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxDimension && height <= kMaxDimension;
}

}  // namespace

struct VideoDecoder::State {
  std::string file;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwsContext* scaler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;
  int ignoredStreams = 0;
  bool inputDone = false;  // every packet was sent and the decoder told to drain
  int64_t decoded = 0;
  std::string error;

  // The free functions accept null, so a State that Open abandoned halfway is released here as
  // well.
  ~State() {
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }

  const AVStream& Stream() const { return *format->streams[stream]; }

  bool Convert(VideoFrame& out) {
    // Checked for each frame, because the size can change mid-stream and differ from the one Open
    // checked.
    if (!SaneSize(frame->width, frame->height)) {
      error = file + ": a frame of " + std::to_string(frame->width) + " x " +
              std::to_string(frame->height) + " pixels";
      return false;
    }
    // Returns the same context while size and format stay the same and replaces it when they
    // change, so the old pointer must be overwritten with the result.
    scaler = sws_getCachedContext(
        scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
        frame->width, frame->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler) {
      error = file + ": cannot convert the picture format to RGBA";
      return false;
    }
    out.width = frame->width;
    out.height = frame->height;
    out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
    uint8_t* planes[4] = {out.rgba.data(), nullptr, nullptr, nullptr};
    // Rows are packed without padding: a picture 640 wide has 2560 bytes per row.
    const int strides[4] = {out.width * 4, 0, 0, 0};
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);

    const AVStream& s = Stream();
    const int64_t pts = frame->best_effort_timestamp;
    if (pts != AV_NOPTS_VALUE) {
      const int64_t start = s.start_time != AV_NOPTS_VALUE ? s.start_time : 0;
      // Times count from the stream's own start. With a time base of 1/1000, a start of 500 and a
      // timestamp of 1500, the frame is at 1 second.
      out.time = static_cast<double>(pts - start) * av_q2d(s.time_base);
    } else {
      const double rate = av_q2d(s.avg_frame_rate);
      // Without a timestamp the frame number gives the time: frame 50 at 25 per second is at 2
      // seconds. An unknown rate of 0/0 becomes NaN, which fails the comparison and gives 0.
      out.time = rate > 0 ? static_cast<double>(decoded) / rate : 0;
    }
    out.index = decoded++;
    return true;
  }
};

LoadResult<std::unique_ptr<VideoDecoder>> VideoDecoder::Open(const std::filesystem::path& file) {
  QuietLibraryLog();
  auto state = std::make_unique<State>();
  state->file = file.string();
  auto fail = [&](const std::string& what) { return LoadError{state->file + ": " + what}; };

  if (int r = avformat_open_input(&state->format, state->file.c_str(), nullptr, nullptr); r < 0)
    return fail("cannot open the video: " + AvError(r));
  if (int r = avformat_find_stream_info(state->format, nullptr); r < 0)
    return fail("cannot read the video's streams: " + AvError(r));
  const AVCodec* decoder = nullptr;
  state->stream = av_find_best_stream(state->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (state->stream < 0 || !decoder) return fail("no picture stream that can be decoded");
  for (unsigned i = 0; i < state->format->nb_streams; ++i) {
    if (static_cast<int>(i) == state->stream) continue;
    // Never demuxed into packets we would have to skip one by one.
    state->format->streams[i]->discard = AVDISCARD_ALL;
    ++state->ignoredStreams;
  }
  const AVCodecParameters& params = *state->Stream().codecpar;
  if (!SaneSize(params.width, params.height))
    return fail("a picture of " + std::to_string(params.width) + " x " +
                std::to_string(params.height) + " pixels (at most 4096 x 4096)");

  state->codec = avcodec_alloc_context3(decoder);
  state->packet = av_packet_alloc();
  state->frame = av_frame_alloc();
  if (!state->codec || !state->packet || !state->frame) return fail("out of memory");
  if (int r = avcodec_parameters_to_context(state->codec, &params); r < 0)
    return fail("bad codec parameters: " + AvError(r));
  // One thread: the clips are small, and the frames come out in the same way every run.
  state->codec->thread_count = 1;
  // The parameters and the thread count must be set before this call, which configures the decoder
  // from them.
  if (int r = avcodec_open2(state->codec, decoder, nullptr); r < 0)
    return fail("cannot start the decoder: " + AvError(r));
  return std::unique_ptr<VideoDecoder>(new VideoDecoder(std::move(state)));
}

VideoDecoder::VideoDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here because destroying the State needs its full type, which only this file has.
VideoDecoder::~VideoDecoder() = default;

int VideoDecoder::Width() const {
  return state_->codec->width;
}
int VideoDecoder::Height() const {
  return state_->codec->height;
}

double VideoDecoder::FrameRate() const {
  AVStream* stream = state_->format->streams[state_->stream];
  const double rate = av_q2d(av_guess_frame_rate(state_->format, stream, nullptr));
  return rate > 0 ? rate : 0;
}

double VideoDecoder::Duration() const {
  const int64_t duration = state_->format->duration;
  // The container's duration is in microseconds, so 2500000 becomes 2.5 seconds; an unknown one
  // becomes 0.
  return duration != AV_NOPTS_VALUE && duration > 0 ? static_cast<double>(duration) / AV_TIME_BASE
                                                    : 0;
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

// False means either the end or a failure; Error() is empty only for the end.
bool VideoDecoder::DecodeNext(VideoFrame& out) {
  State& s = *state_;
  if (!s.error.empty()) return false;
  for (;;) {
    // Asked before feeding, because one packet may yield several frames or none. Another packet is
    // read only when the codec reports that it needs input.
    const int received = avcodec_receive_frame(s.codec, s.frame);
    if (received == 0) {
      const bool converted = s.Convert(out);
      av_frame_unref(s.frame);
      return converted;
    }
    if (received == AVERROR_EOF) return false;
    if (received != AVERROR(EAGAIN)) {
      s.error = s.file + ": decoding failed: " + AvError(received);
      return false;
    }
    // Nothing is left to feed after the drain began, so going on would loop forever.
    if (s.inputDone) return false;
    const int read = av_read_frame(s.format, s.packet);
    if (read < 0) {
      // The end, or a damaged tail: drain what the decoder holds.
      avcodec_send_packet(s.codec, nullptr);
      s.inputDone = true;
      continue;
    }
    // Discarded streams can still deliver a packet now and then.
    if (s.packet->stream_index == s.stream) {
      // A damaged packet is skipped; the decoder picks up again at the next good one.
      avcodec_send_packet(s.codec, s.packet);
    }
    // Needed for skipped packets as well as sent ones: the codec keeps its own reference, and the
    // packet object is reused for the next read.
    av_packet_unref(s.packet);
  }
}

bool VideoDecoder::Rewind() {
  State& s = *state_;
  const AVStream& stream = s.Stream();
  const int64_t start = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
  // The flag lets the seek land on a key frame at or before the start, from which decoding can
  // begin.
  if (int r = av_seek_frame(s.format, s.stream, start, AVSEEK_FLAG_BACKWARD); r < 0) {
    s.error = s.file + ": cannot go back to the start: " + AvError(r);
    return false;
  }
  // Drops frames held from before the seek and ends the drained state; without it a codec that
  // reached the end would keep reporting the end.
  avcodec_flush_buffers(s.codec);
  s.inputDone = false;
  s.decoded = 0;
  return true;
}

}  // namespace engine
