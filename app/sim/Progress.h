// The simulator's progress on standard error: a bar with plays done of all and the time left.
// On a terminal it redraws one line in place; otherwise (a log file, a batch job) it writes a
// line at every tenth of the way, so that logs stay short.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace app::sim {

class Progress {
 public:
  Progress(int total, std::FILE* out, bool terminal);

  void Update(int done);
  // A line of its own (a failed play), above the bar.
  void Note(const std::string& line);
  // The last state, with the time it took; the bar's line ends.
  void Finish();

  // "1:05" or "1:02:03".
  static std::string Clock(double seconds);
  // What the bar line says at `done` of `total` after `elapsed` seconds.
  static std::string Line(int done, int total, double elapsed);

 private:
  double Elapsed() const;
  void Draw();

  int total_;
  int done_ = 0;
  std::FILE* out_;
  bool terminal_;
  int lastTenth_ = 0;
  bool finalDrawn_ = false;  // on a terminal: the bar already shows the end
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace app::sim
