/*
 * Shows how far a run has come, as a bar redrawn in place on a terminal or as separate lines
 * elsewhere. Update stores the clamped count, Draw decides whether the new state is worth writing,
 * and Line builds the text for both kinds of output. Note clears the bar, writes its line and
 * draws the bar again; Finish writes the closing state where Draw has not.
 */
#include "app/sim/Progress.h"

#include <algorithm>
#include <cmath>

namespace app::sim {

namespace {
constexpr int kBarWidth = 30;
constexpr double kRedrawSeconds = 0.1;
}  // namespace

// lastDraw_ starts a second back, longer than the redraw interval, so the first Draw is not held
// up. It is computed from start_, which must stay declared before it in the class.
Progress::Progress(int total, std::FILE* out, bool terminal)
    : total_(std::max(total, 0)),
      out_(out),
      terminal_(terminal),
      start_(std::chrono::steady_clock::now()),
      lastDraw_(start_ - std::chrono::seconds(1)) {
  Draw();
}

double Progress::Elapsed() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

std::string Progress::Clock(double seconds) {
  const long total = std::lround(std::max(0.0, seconds));
  char text[32];
  if (total >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  return text;
}

std::string Progress::Line(int done, int total, double elapsed) {
  const double fraction = total > 0 ? static_cast<double>(done) / total : 1.0;
  const int filled = static_cast<int>(fraction * kBarWidth);
  std::string line = "simulate [" + std::string(filled, '#') +
                     std::string(kBarWidth - filled, '.') + "] " + std::to_string(done) + "/" +
                     std::to_string(total);
  if (done >= total) return line + "  " + Clock(elapsed) + " taken";
  if (done == 0) return line + "  time left unknown";
  // Average time per play times the plays left: 10 of 40 done in 20 s gives 20 / 10 * 30 = 60,
  // shown as 1:00. The return for zero plays above keeps the divisor from being 0.
  return line + "  " + Clock(elapsed / done * (total - done)) + " left";
}

void Progress::Draw() {
  const auto now = std::chrono::steady_clock::now();
  if (terminal_) {
    if (done_ < total_ && now - lastDraw_ < std::chrono::duration<double>(kRedrawSeconds)) return;
    lastDraw_ = now;
    finalDrawn_ = done_ >= total_;
    std::fprintf(out_, "\r\033[K%s", Line(done_, total_, Elapsed()).c_str());
  } else {
    const int tenth = total_ > 0 ? done_ * 10 / total_ : 10;
    // With 40 plays, 7 done is still tenth 1 and 8 done is tenth 2, so the line comes at the
    // eighth.
    if (done_ != 0 && tenth == lastTenth_) return;
    lastTenth_ = tenth;
    std::fprintf(out_, "%s\n", Line(done_, total_, Elapsed()).c_str());
  }
  std::fflush(out_);
}

void Progress::Update(int done) {
  done_ = std::clamp(done, 0, total_);
  Draw();
}

void Progress::Note(const std::string& line) {
  if (terminal_) std::fprintf(out_, "\r\033[K");
  std::fprintf(out_, "%s\n", line.c_str());
  if (terminal_) {
    lastDraw_ = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    Draw();
  }
  std::fflush(out_);
}

void Progress::Finish() {
  done_ = total_;
  if (terminal_) {
    if (!finalDrawn_) std::fprintf(out_, "\r\033[K%s", Line(done_, total_, Elapsed()).c_str());
    std::fprintf(out_, "\n");
  } else if (lastTenth_ != 10 || total_ == 0) {
    lastTenth_ = 10;
    std::fprintf(out_, "%s\n", Line(done_, total_, Elapsed()).c_str());
  }
  std::fflush(out_);
}

}  // namespace app::sim
