/*
 * Builds SVG text by string concatenation, for one report or for two compared. Both chart
 * functions first settle a Frame, which maps stage numbers and axis fractions to pixels, then let
 * Canvas open the picture with title, grid and axes, and append legend, interval bars and series.
 * SVG paints in the order of the text, so what is appended later lies on top. Clear rate and darts
 * share one plot area, with an axis on each side.
 */
#include "app/sim/Chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string_view>

namespace app::sim {

namespace {

constexpr double kWidth = 960, kHeight = 520;
// The margins leave a plot area of 820 by 386 pixels: x from 70 to 890, y from 78 to 464.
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

// %g drops trailing zeros, so axis labels read 20 or 2.5 where Num would give 20.0.
std::string Label(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The smallest of 1, 2, 5 × 10^k at or above `value`.
double NiceCeiling(double value) {
  // Zero and below have no logarithm, so they count as 1, which keeps an axis top above zero. For
  // 3.7 the power is 1 and the steps 1 and 2 are too small, giving 5; for 0.37 the power is 0.1,
  // giving 0.5. The small tolerance keeps a value that rounding pushed just over a step on that
  // step.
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
    // A single stage sits in the middle, at x 480. With stages 1 to 11, stage 6 gives t = 0.5 and
    // the same 480; span is a double, so the division keeps its fraction.
    const double t = last == first ? 0.5 : (stage - first) / span;
    return kLeft + t * (kWidth - kLeft - kRight);
  }
  double Y(double fraction) const {
    // SVG's y grows downwards, so fraction 0 is the bottom line at 464, 1 is the top at 78 and 0.5
    // lands at 271.
    return kHeight - kBottom - fraction * (kHeight - kTop - kBottom);
  }
};

// A line through the stages that have a value; a stage without one breaks it.
std::string Series(const Frame& frame, const std::vector<StageSummary>& stages,
                   const std::function<std::optional<double>(const StageSummary&)>& value,
                   double top, const char* colour, const char* extra, bool dots, double shift = 0) {
  std::string out, points;
  // Ends the current run of points as one polyline. It is called at each gap and once after the
  // loop; an empty run, as after two gaps in a row, adds nothing.
  auto flush = [&] {
    if (points.empty()) return;
    // `extra` may set its own width.
    const bool width = std::string_view(extra).find("stroke-width") == std::string_view::npos;
    // An attribute given twice makes the XML malformed, so the default width is left out when
    // `extra` has one.
    out += "<polyline fill=\"none\" stroke=\"" + std::string(colour) + "\" " +
           (width ? "stroke-width=\"2\" " : "") + extra + " points=\"" + points + "\"/>\n";
    points.clear();
  };
  for (const StageSummary& s : stages) {
    const std::optional<double> v = value(s);
    if (!v) {
      flush();
      continue;
    }
    // Dividing by `top` makes the value a fraction of its axis: 12 darts with a top of 20 is 0.6,
    // at y 232.4. Clear rates already are fractions and come with a top of 1.
    const std::string x = Num(frame.X(s.stage) + shift), y = Num(frame.Y(*v / top));
    points += (points.empty() ? "" : " ") + x + "," + y;
    if (dots)
      out += "<circle cx=\"" + x + "\" cy=\"" + y + "\" r=\"3\" fill=\"" + colour + "\"/>\n";
  }
  flush();
  return out;
}

// A vertical bar with short caps from the low to the high end of each stage's clear-rate
// interval, `shift` pixels beside the stage (two series side by side stay apart).
std::string IntervalBars(const Frame& frame, const std::vector<StageSummary>& stages,
                         const char* colour, double shift) {
  // Caps no wider than a third of the space between two stages, so that they never touch.
  const double spacing = (kWidth - kLeft - kRight) / std::max(1, frame.last - frame.first);
  // `cap` is half of the drawn cap, which runs from x - cap to x + cap. Stages 1 to 11 are 82
  // pixels apart, so it is held at 4; with stages 1 to 201 the spacing is 4.1 and `cap` about 1.4.
  const double cap = std::clamp(spacing / 3, 0.0, 4.0);
  std::string out;
  for (const StageSummary& s : stages) {
    if (!s.clearInterval) continue;
    const double x = frame.X(s.stage) + shift;
    const std::string top = Num(frame.Y(s.clearInterval->high));
    const std::string low = Num(frame.Y(s.clearInterval->low));
    // Begins with the quote that closes the y2 value, so it must follow directly after that
    // number.
    const std::string stroke = "\" stroke=\"" + std::string(colour) +
                               "\" stroke-opacity=\"0.45\" stroke-width=\"1.5\"/>\n";
    out +=
        "<line x1=\"" + Num(x) + "\" y1=\"" + top + "\" x2=\"" + Num(x) + "\" y2=\"" + low + stroke;
    // Very dense charts, with stages 1.5 pixels apart or less, keep just the bars.
    if (cap > 0.5)
      for (const std::string& y : {top, low})
        out += "<line x1=\"" + Num(x - cap) + "\" y1=\"" + y + "\" x2=\"" + Num(x + cap) +
               "\" y2=\"" + y + stroke;
  }
  return out;
}

// The picture's frame: title, grid, both value axes and the stage axis; the axes' labels in the
// colours of what they measure.
std::string Canvas(const Frame& frame, const std::string& title, const char* rateInk,
                   const char* dartsInk) {
  // Leaves the svg element open for the caller to fill and close. The title goes in as it is, so
  // text with XML's special characters has to pass through Escaped first.
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(kWidth) +
                    "\" height=\"" + Num(kHeight) + "\" viewBox=\"0 0 " + Num(kWidth) + " " +
                    Num(kHeight) +
                    "\" font-family=\"DejaVu Sans, Verdana, sans-serif\" font-size=\"12\">\n"
                    "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  svg += "<text x=\"" + Num(kLeft) + "\" y=\"28\" font-size=\"16\" fill=\"" + kInkColour + "\">" +
         title + "</text>\n";

  // Horizontal grid: every 20 % of the clear rate, which is also every fifth of the darts axis.
  const double right = kWidth - kRight;
  // One fraction places the line and both labels: with a darts top of 25, the line at 0.4 reads
  // 40% on the left and 10 on the right.
  for (int i = 0; i <= 5; ++i) {
    const double f = i / 5.0;
    const std::string y = Num(frame.Y(f));
    svg += "<line x1=\"" + Num(kLeft) + "\" y1=\"" + y + "\" x2=\"" + Num(right) + "\" y2=\"" + y +
           "\" stroke=\"" + kGridColour + "\"/>\n";
    svg += "<text x=\"" + Num(kLeft - 8) + "\" y=\"" + Num(frame.Y(f) + 4) +
           "\" text-anchor=\"end\" fill=\"" + rateInk + "\">" + Label(f * 100) + "%</text>\n";
    svg += "<text x=\"" + Num(right + 8) + "\" y=\"" + Num(frame.Y(f) + 4) + "\" fill=\"" +
           dartsInk + "\">" + Label(f * frame.dartsTop) + "</text>\n";
  }
  // Stage ticks: about ten, on round numbers.
  const int span = std::max(1, frame.last - frame.first);
  // Stages 1 to 50 have a span of 49, so 4.9 is rounded up to a step of 5. For a short span the
  // nice value can be a fraction that the cast turns into 0; max makes it 1, without which the
  // modulo below would divide by zero.
  const int step = std::max(1, static_cast<int>(NiceCeiling(span / 10.0)));
  const double bottom = kHeight - kBottom;
  for (int stage = frame.first; stage <= frame.last; ++stage) {
    // Steps count from the first stage, so 1 to 50 gives 1, 6, 11 and on to 46; the last stage is
    // labelled as well, whatever the step.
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
  // Transforms apply from right to left: the text turns about its own origin first and is then
  // moved to the middle of the axis.
  svg += "<text transform=\"translate(18," + Num((kTop + bottom) / 2) +
         ") rotate(-90)\" text-anchor=\"middle\" fill=\"" + rateInk + "\">clear rate</text>\n";
  svg += "<text transform=\"translate(" + Num(kWidth - 14) + "," + Num((kTop + bottom) / 2) +
         ") rotate(90)\" text-anchor=\"middle\" fill=\"" + dartsInk + "\">darts per clear</text>\n";
  return svg;
}

// One entry of a legend row: a short line in the series' style and its name.
std::string LegendEntry(double x, double y, const char* colour, const char* extra,
                        const std::string& text) {
  // The width is fixed at 2 here, so `extra` must not bring its own, unlike in Series.
  return "<line x1=\"" + Num(x) + "\" y1=\"" + Num(y) + "\" x2=\"" + Num(x + 28) + "\" y2=\"" +
         Num(y) + "\" stroke=\"" + colour + "\" stroke-width=\"2\" " + extra + "/>\n<text x=\"" +
         Num(x + 34) + "\" y=\"" + Num(y + 4) + "\" fill=\"" + kInkColour + "\">" + text +
         "</text>\n";
}

std::string IntervalLegend(double x, double y, const char* colour, const std::string& text) {
  // Stands upright at x + 14, the middle of a LegendEntry's 28 pixel line, with the text at the
  // same x + 34, so that both kinds of entry line up.
  return "<line x1=\"" + Num(x + 14) + "\" y1=\"" + Num(y - 7) + "\" x2=\"" + Num(x + 14) +
         "\" y2=\"" + Num(y + 7) + "\" stroke=\"" + colour +
         "\" stroke-opacity=\"0.45\" stroke-width=\"1.5\"/>\n<text x=\"" + Num(x + 34) + "\" y=\"" +
         Num(y + 4) + "\" fill=\"" + kInkColour + "\">" + text + "</text>\n";
}

// Text for the picture: the few characters XML gives a meaning to, escaped.
std::string Escaped(const std::string& text) {
  std::string out;
  // Goes over the input once, so the ampersand of an inserted entity is not escaped again.
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

}  // namespace

std::string BalanceChartSvg(const SimConfig& config, const std::vector<StageSummary>& stages,
                            int64_t missing) {
  Frame frame;
  // The range comes from the configuration and not from the summaries, so planned stages without
  // results keep their place on the axis.
  frame.first = config.firstStage;
  frame.last = config.lastStage;
  double darts = 0;
  // Both darts series share one axis, so it must hold the larger value. A highest value of 17
  // gives 17 / 5 = 3.4, rounded up to 5, and so a top of 25.
  for (const StageSummary& s : stages)
    darts = std::max({darts, s.dartsP90.value_or(0), s.dartsMedian.value_or(0)});
  // Five grid steps of a round size.
  frame.dartsTop = 5 * NiceCeiling(darts / 5);

  char title[256];
  std::snprintf(title, sizeof title,
                "Balance: stages %d-%d, %d run%s each, seed %llu, aim error %g px",
                config.firstStage, config.lastStage, config.runs, config.runs == 1 ? "" : "s",
                static_cast<unsigned long long>(config.seed), config.aimError);
  std::string heading = title;
  if (missing > 0)
    heading += " - incomplete, " + std::to_string(missing) + " play" + (missing == 1 ? "" : "s") +
               " missing";
  std::string svg = Canvas(frame, heading, kRateColour, kDartsColour);

  const double legendY = 52;
  svg += LegendEntry(kLeft, legendY, kRateColour, "", "clear rate");
  svg += LegendEntry(kLeft + 130, legendY, kDartsColour, "", "darts per clear, median");
  svg += LegendEntry(kLeft + 340, legendY, kDartsColour, "stroke-dasharray=\"5,4\"",
                     "darts per clear, 90th percentile");
  svg += IntervalLegend(kLeft + 610, legendY, kRateColour, "clear rate, 95 % interval");

  // The order sets what lies on top: the dashed percentile lowest, then the median, the interval
  // bars and last the clear rate.
  svg += Series(
      frame, stages, [](const StageSummary& s) { return s.dartsP90; }, frame.dartsTop, kDartsColour,
      "stroke-dasharray=\"5,4\"", false);
  svg += Series(
      frame, stages, [](const StageSummary& s) { return s.dartsMedian; }, frame.dartsTop,
      kDartsColour, "", true);
  svg += IntervalBars(frame, stages, kRateColour, 0);
  svg += Series(
      frame, stages, [](const StageSummary& s) { return s.clearRate; }, 1.0, kRateColour, "", true);
  svg += "</svg>\n";
  return svg;
}

}  // namespace app::sim

namespace app::sim {

std::string CompareChartSvg(const Comparison& comparison, const std::string& nameA,
                            const std::string& nameB) {
  constexpr const char* kAColour = "#2b6cb0";
  constexpr const char* kBColour = "#c53030";
  std::vector<StageSummary> a, b;
  double darts = 0;
  Frame frame;
  for (const StageComparison& c : comparison.stages) {
    // Each side is an optional summary, so a stage found in one report goes into that list alone.
    // Just the median counts towards the axis, as the percentile is not drawn here.
    for (const auto& [side, list] : {std::pair{&c.a, &a}, std::pair{&c.b, &b}}) {
      if (!*side) continue;
      list->push_back(**side);
      darts = std::max(darts, (*side)->dartsMedian.value_or(0));
    }
  }
  // front and back are the lowest and highest stage because Compare fills the list from an ordered
  // map. With no stages the frame stays at 0 to 0.
  if (!comparison.stages.empty()) {
    frame.first = comparison.stages.front().stage;
    frame.last = comparison.stages.back().stage;
  }
  frame.dartsTop = 5 * NiceCeiling(darts / 5);
  std::string svg = Canvas(frame, "Compare: A " + Escaped(nameA) + ", B " + Escaped(nameB),
                           kInkColour, kInkColour);

  // Behind everything, a band on each stage whose difference is significant: pale when only on
  // its own, stronger when it stays so read together with every other stage.
  const double spacing = (kWidth - kLeft - kRight) / std::max(1, frame.last - frame.first);
  // Four fifths of the spacing, within limits: 8.2 pixels between stages give a band of about 6.6,
  // 82 pixels are cut to 40, and the minimum of 4 keeps a band visible on a dense chart.
  const double band = std::clamp(spacing * 0.8, 4.0, 40.0);
  for (const StageComparison& c : comparison.stages) {
    if (!c.significant) continue;
    svg += "<rect x=\"" + Num(frame.X(c.stage) - band / 2) + "\" y=\"" + Num(kTop) + "\" width=\"" +
           Num(band) + "\" height=\"" + Num(kHeight - kTop - kBottom) +
           "\" fill=\"#ecc94b\" fill-opacity=\"" + (c.significantAll ? "0.45" : "0.2") + "\"/>\n";
  }
  const double legendY = 52;
  svg += LegendEntry(kLeft, legendY, kAColour, "", "A clear rate");
  svg += LegendEntry(kLeft + 130, legendY, kBColour, "", "B clear rate");
  svg += IntervalLegend(kLeft + 260, legendY, kInkColour, "95 % intervals");
  svg += LegendEntry(kLeft + 400, legendY, kInkColour, "stroke-dasharray=\"2,3\"",
                     "darts per clear, median (right axis)");
  svg += "<rect x=\"" + Num(kLeft + 680) + "\" y=\"" + Num(legendY - 7) +
         "\" width=\"12\" height=\"14\" fill=\"#ecc94b\" fill-opacity=\"0.45\"/>\n<text x=\"" +
         Num(kLeft + 698) + "\" y=\"" + Num(legendY + 4) + "\" fill=\"" + kInkColour +
         "\">significant at 5 %</text>\n";

  // A a little left of each stage and B a little right, so that their bars stay apart.
  const double shift = std::clamp(spacing / 6, 0.0, 3.0);
  // Colour tells A from B, so the darts lines differ from the clear rates by being thin, dashed
  // and without circles. `extra` carries the width, which makes Series leave out its own.
  svg += Series(
      frame, a, [](const StageSummary& s) { return s.dartsMedian; }, frame.dartsTop, kAColour,
      "stroke-width=\"1\" stroke-dasharray=\"2,3\"", false, -shift);
  svg += Series(
      frame, b, [](const StageSummary& s) { return s.dartsMedian; }, frame.dartsTop, kBColour,
      "stroke-width=\"1\" stroke-dasharray=\"2,3\"", false, shift);
  svg += IntervalBars(frame, a, kAColour, -shift);
  svg += IntervalBars(frame, b, kBColour, shift);
  svg += Series(
      frame, a, [](const StageSummary& s) { return s.clearRate; }, 1.0, kAColour, "", true, -shift);
  svg += Series(
      frame, b, [](const StageSummary& s) { return s.clearRate; }, 1.0, kBColour, "", true, shift);
  svg += "</svg>\n";
  return svg;
}

}  // namespace app::sim
