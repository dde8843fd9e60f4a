#include "app/sim/Chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

namespace app::sim {

namespace {

constexpr double kWidth = 960, kHeight = 520;
constexpr double kLeft = 70, kRight = 70, kTop = 78, kBottom = 56;
constexpr const char* kRateColour = "#2b6cb0";
constexpr const char* kDartsColour = "#dd6b20";
constexpr const char* kGridColour = "#e2e8f0";
constexpr const char* kInkColour = "#2d3748";

std::string Num(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string Label(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The smallest of 1, 2, 5 × 10^k at or above `value`.
double NiceCeiling(double value) {
  if (value <= 0) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(value)));
  for (double step : {1.0, 2.0, 5.0, 10.0})
    if (step * power >= value - 1e-9) return step * power;
  return 10 * power;
}

struct Frame {
  int first = 0, last = 0;
  double dartsTop = 1;
  double X(int stage) const {
    const double span = std::max(1, last - first);
    const double t = last == first ? 0.5 : (stage - first) / span;
    return kLeft + t * (kWidth - kLeft - kRight);
  }
  double Y(double fraction) const {
    return kHeight - kBottom - fraction * (kHeight - kTop - kBottom);
  }
};

// A line through the stages that have a value; a stage without one breaks it.
std::string Series(const Frame& frame, const std::vector<StageSummary>& stages,
                   const std::function<std::optional<double>(const StageSummary&)>& value,
                   double top, const char* colour, const char* extra, bool dots) {
  std::string out, points;
  auto flush = [&] {
    if (points.empty()) return;
    out += "<polyline fill=\"none\" stroke=\"" + std::string(colour) + "\" stroke-width=\"2\" " +
           extra + " points=\"" + points + "\"/>\n";
    points.clear();
  };
  for (const StageSummary& s : stages) {
    const std::optional<double> v = value(s);
    if (!v) {
      flush();
      continue;
    }
    const std::string x = Num(frame.X(s.stage)), y = Num(frame.Y(*v / top));
    points += (points.empty() ? "" : " ") + x + "," + y;
    if (dots)
      out += "<circle cx=\"" + x + "\" cy=\"" + y + "\" r=\"3\" fill=\"" + colour + "\"/>\n";
  }
  flush();
  return out;
}

}  // namespace

std::string BalanceChartSvg(const SimConfig& config, const std::vector<StageSummary>& stages) {
  Frame frame;
  frame.first = config.firstStage;
  frame.last = config.lastStage;
  double darts = 0;
  for (const StageSummary& s : stages)
    darts = std::max({darts, s.dartsP90.value_or(0), s.dartsMedian.value_or(0)});
  // Five grid steps of a round size.
  frame.dartsTop = 5 * NiceCeiling(darts / 5);

  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(kWidth) +
                    "\" height=\"" + Num(kHeight) + "\" viewBox=\"0 0 " + Num(kWidth) + " " +
                    Num(kHeight) +
                    "\" font-family=\"DejaVu Sans, Verdana, sans-serif\" font-size=\"12\">\n"
                    "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  char title[256];
  std::snprintf(title, sizeof title,
                "Balance: stages %d-%d, %d run%s each, seed %llu, aim error %g px",
                config.firstStage, config.lastStage, config.runs, config.runs == 1 ? "" : "s",
                static_cast<unsigned long long>(config.seed), config.aimError);
  svg += "<text x=\"" + Num(kLeft) + "\" y=\"28\" font-size=\"16\" fill=\"" + kInkColour + "\">" +
         title + "</text>\n";

  // Horizontal grid: every 20 % of the clear rate, which is also every fifth of the darts axis.
  const double right = kWidth - kRight;
  for (int i = 0; i <= 5; ++i) {
    const double f = i / 5.0;
    const std::string y = Num(frame.Y(f));
    svg += "<line x1=\"" + Num(kLeft) + "\" y1=\"" + y + "\" x2=\"" + Num(right) + "\" y2=\"" + y +
           "\" stroke=\"" + kGridColour + "\"/>\n";
    svg += "<text x=\"" + Num(kLeft - 8) + "\" y=\"" + Num(frame.Y(f) + 4) +
           "\" text-anchor=\"end\" fill=\"" + kRateColour + "\">" + Label(f * 100) + "%</text>\n";
    svg += "<text x=\"" + Num(right + 8) + "\" y=\"" + Num(frame.Y(f) + 4) + "\" fill=\"" +
           kDartsColour + "\">" + Label(f * frame.dartsTop) + "</text>\n";
  }
  // Stage ticks: about ten, on round numbers.
  const int span = std::max(1, frame.last - frame.first);
  const int step = std::max(1, static_cast<int>(NiceCeiling(span / 10.0)));
  const double bottom = kHeight - kBottom;
  for (int stage = frame.first; stage <= frame.last; ++stage) {
    if ((stage - frame.first) % step != 0 && stage != frame.last) continue;
    const std::string x = Num(frame.X(stage));
    svg += "<line x1=\"" + x + "\" y1=\"" + Num(bottom) + "\" x2=\"" + x + "\" y2=\"" +
           Num(bottom + 5) + "\" stroke=\"" + kInkColour + "\"/>\n";
    svg += "<text x=\"" + x + "\" y=\"" + Num(bottom + 19) + "\" text-anchor=\"middle\" fill=\"" +
           kInkColour + "\">" + std::to_string(stage) + "</text>\n";
  }
  svg += "<line x1=\"" + Num(kLeft) + "\" y1=\"" + Num(bottom) + "\" x2=\"" + Num(right) +
         "\" y2=\"" + Num(bottom) + "\" stroke=\"" + kInkColour + "\"/>\n";
  svg += "<text x=\"" + Num((kLeft + right) / 2) + "\" y=\"" + Num(kHeight - 12) +
         "\" text-anchor=\"middle\" fill=\"" + kInkColour + "\">stage number</text>\n";
  svg += "<text transform=\"translate(18," + Num((kTop + bottom) / 2) +
         ") rotate(-90)\" text-anchor=\"middle\" fill=\"" + kRateColour + "\">clear rate</text>\n";
  svg += "<text transform=\"translate(" + Num(kWidth - 14) + "," + Num((kTop + bottom) / 2) +
         ") rotate(90)\" text-anchor=\"middle\" fill=\"" + kDartsColour +
         "\">darts per clear</text>\n";

  // Legend.
  const double legendY = 52;
  auto legend = [&](double x, const char* colour, const char* extra, const char* text) {
    svg += "<line x1=\"" + Num(x) + "\" y1=\"" + Num(legendY) + "\" x2=\"" + Num(x + 28) +
           "\" y2=\"" + Num(legendY) + "\" stroke=\"" + colour + "\" stroke-width=\"2\" " + extra +
           "/>\n<text x=\"" + Num(x + 34) + "\" y=\"" + Num(legendY + 4) + "\" fill=\"" +
           kInkColour + "\">" + text + "</text>\n";
  };
  legend(kLeft, kRateColour, "", "clear rate");
  legend(kLeft + 130, kDartsColour, "", "darts per clear, median");
  legend(kLeft + 340, kDartsColour, "stroke-dasharray=\"5,4\"", "darts per clear, 90th percentile");

  svg += Series(
      frame, stages, [](const StageSummary& s) { return s.dartsP90; }, frame.dartsTop, kDartsColour,
      "stroke-dasharray=\"5,4\"", false);
  svg += Series(
      frame, stages, [](const StageSummary& s) { return s.dartsMedian; }, frame.dartsTop,
      kDartsColour, "", true);
  svg += Series(
      frame, stages, [](const StageSummary& s) { return s.clearRate; }, 1.0, kRateColour, "", true);
  svg += "</svg>\n";
  return svg;
}

}  // namespace app::sim
