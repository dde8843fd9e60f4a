/*
 * Turns the command line into an Options value or one line of error. A table maps each flag to
 * whether it takes a value and to a function that checks and stores it; the parser walks the
 * arguments, finds the value and calls that function. It stops at the first bad argument, and
 * rules between flags are tested only once the arguments have all been read. A leading "simulate"
 * bypasses this and hands its arguments on unread. The caller must look at the error first, as the
 * options may be partly filled.
 */
#include "app/Options.h"

#include <charconv>
#include <functional>
#include <map>
#include <string>

#include "app/sim/Report.h"
#include "engine/core/FromChars.h"

namespace app {

namespace {

// The whole text must be used up: for "12x" the conversion stops at the x, short of `end`, and the
// text is refused.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = engine::FromChars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

// Larger than any phone screen, and within what the GL drivers here draw into.
constexpr int kMaxSide = 8192;

// Splits at the first x, so "1080x2340" gives 1080 and 2340, and "10x20x30" fails because "20x30"
// is not a whole number. `out` may be half written when this returns false.
bool ParseSize(const std::string& text, ScreenSize& out) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  return ParseNumber(text.substr(0, x), out.width) && ParseNumber(text.substr(x + 1), out.height) &&
         out.width >= 1 && out.height >= 1 && out.width <= kMaxSide && out.height <= kMaxSide;
}

struct Flag {
  bool takesValue;
  std::function<std::string(Options&, const std::string&)> apply;  // returns an error or ""
};

// A flag naming a file or a folder: an empty name would silently mean "not given".
Flag PathFlag(const char* name, std::string Options::*field) {
  // The function is kept in the static table and holds `name` as a bare pointer, so the name must
  // live as long as the table, as the string literals passed below do.
  return {true, [name, field](Options& o, const std::string& v) {
            if (v.empty()) return std::string(name) + " needs a name, got an empty one";
            o.*field = v;
            return std::string();
          }};
}

const std::map<std::string, Flag>& Flags() {
  // Built once, on the first call. The functions get the Options as an argument and keep none of
  // their own, so the one table serves every parse.
  static const std::map<std::string, Flag> flags = {
      {"--headless",
       {false,
        [](Options& o, const std::string&) {
          o.headless = true;
          return std::string();
        }}},
      {"--realtime",
       {false,
        [](Options& o, const std::string&) {
          o.realtime = true;
          return std::string();
        }}},
      {"--autoplay",
       {false,
        [](Options& o, const std::string&) {
          o.autoplay = true;
          return std::string();
        }}},
      {"--dev",
       {false,
        [](Options& o, const std::string&) {
          o.dev = true;
          return std::string();
        }}},
      {"--watch",
       {false,
        [](Options& o, const std::string&) {
          o.watch = true;
          return std::string();
        }}},
      {"--help",
       {false,
        [](Options& o, const std::string&) {
          o.help = true;
          return std::string();
        }}},
      {"-h",
       {false,
        [](Options& o, const std::string&) {
          o.help = true;
          return std::string();
        }}},
      {"--version",
       {false,
        [](Options& o, const std::string&) {
          o.version = true;
          return std::string();
        }}},
      {"--log-level",
       {true,
        [](Options& o, const std::string& v) {
          // An unreadable level leaves the field empty, and that emptiness is what brings up the
          // message.
          o.logLevel = engine::ParseLogLevel(v);
          return o.logLevel ? std::string() : engine::BadLogLevelMessage("--log-level", v);
        }}},
      {"--frames",
       {true,
        [](Options& o, const std::string& v) {
          uint64_t n = 0;
          // Zero is refused because FrameLoop::Run would stop before its first frame.
          if (!ParseNumber(v, n) || n == 0)
            return "--frames needs a positive whole number, got '" + v + "'";
          o.frames = n;
          return std::string();
        }}},
      {"--seconds",
       {true,
        [](Options& o, const std::string& v) {
          double s = 0;
          // Written as !(s > 0) so that a NaN, which fails any ordering test, is refused too. The
          // upper bound keeps out infinity and keeps the frame count in FrameLoop modest: 1e7
          // seconds at 60 a second is 6e8 frames.
          if (!ParseNumber(v, s) || !(s > 0) || s > 1e7)
            return "--seconds needs a positive number, got '" + v + "'";
          o.seconds = s;
          return std::string();
        }}},
      {"--seed",
       {true,
        [](Options& o, const std::string& v) {
          uint64_t seed = 0;
          if (!ParseNumber(v, seed)) return "--seed needs a whole number, got '" + v + "'";
          o.seed = seed;
          return std::string();
        }}},
      {"--size",
       {true,
        [](Options& o, const std::string& v) {
          ScreenSize size;
          if (!ParseSize(v, size))
            return "--size needs WIDTHxHEIGHT in pixels, each 1 to " + std::to_string(kMaxSide) +
                   " (e.g. 1080x2340), got '" + v + "'";
          o.size = size;
          return std::string();
        }}},
      {"--stages",
       {true,
        [](Options& o, const std::string& v) {
          int n = 0;
          if (!ParseNumber(v, n) || n <= 0)
            return "--stages needs a positive whole number, got '" + v + "'";
          o.stages = n;
          return std::string();
        }}},
      {"--stage",
       {true,
        [](Options& o, const std::string& v) {
          int n = 0;
          // Stages count from 0, so 0 is valid here though it is not for --stages.
          if (!ParseNumber(v, n) || n < 0 || n > sim::kMaxStage)
            return "--stage needs a stage number from 0 to " + std::to_string(sim::kMaxStage) +
                   ", got '" + v + "'";
          o.stage = n;
          return std::string();
        }}},
      {"--data-dir", PathFlag("--data-dir", &Options::dataDir)},
      {"--script", PathFlag("--script", &Options::scriptFile)},
      {"--trace", PathFlag("--trace", &Options::traceFile)},
      {"--screenshot", PathFlag("--screenshot", &Options::screenshotFile)},
      {"--config", PathFlag("--config", &Options::configFile)},
      {"--ui-layout", PathFlag("--ui-layout", &Options::uiLayoutFile)},
  };
  return flags;
}

}  // namespace

ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult result;
  Options& options = result.options;
  // Only the first argument can choose the simulator. Its own flags are not looked up in the
  // table, where --stages A-B, for one, would fail as a number.
  if (!args.empty() && args[0] == "simulate") {
    options.simulate = true;
    options.simulateArgs.assign(args.begin() + 1, args.end());
    return result;
  }
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    bool inlineValue = false;
    // Only the first = splits, so "--config=a=b.json" names the file "a=b.json". Short flags are
    // not split: "-h=1" is looked up whole and is unknown.
    if (const size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      inlineValue = true;
    }
    const auto it = Flags().find(name);
    if (it == Flags().end()) {
      result.error = "unknown argument '" + args[i] + "' (see --help)";
      return result;
    }
    // Whether a value was given is kept apart from the value itself, so "--config=" passes an
    // empty name on to be refused instead of taking the next argument.
    if (it->second.takesValue && !inlineValue) {
      if (i + 1 >= args.size()) {
        result.error = name + " needs a value (see --help)";
        return result;
      }
      // The next argument is taken whatever it looks like: "--trace -" needs that, and "--config
      // --dev" reads "--dev" as the file name. Moving `i` on keeps the loop from reading it again
      // as a flag.
      value = args[++i];
    } else if (!it->second.takesValue && inlineValue) {
      result.error = name + " takes no value";
      return result;
    }
    // A repeated flag is applied again, so the last one wins: "--seed 1 --seed 2" leaves 2.
    if (std::string error = it->second.apply(options, value); !error.empty()) {
      result.error = error;
      return result;
    }
  }
  // Tested after the loop so that the order of the flags does not matter: "--stages 3 --autoplay"
  // is as good as the reverse. At most one conflict is reported, the first in this chain.
  if (options.frames && options.seconds)
    result.error = "--frames and --seconds cannot be used together";
  else if (options.stages && !options.autoplay)
    result.error = "--stages only goes with --autoplay";
  else if (options.dev && options.headless)
    result.error = "--dev needs a window (SDL_VIDEODRIVER=offscreen draws one without a display)";
  return result;
}

// The text is kept by hand apart from the table, so a new flag or a changed default must be
// written here too. The default size repeats GameAppConfig::viewportSize.
std::string HelpText() {
  return R"(popfield - a casual 3D dart game

Usage: popfield [options]
       popfield simulate --stages A-B --runs N [--seed S] [--jobs J] [--out DIR] ...
                        the balance simulator (see popfield simulate --help)

  --headless            no window: no drawing, silent audio, same game
  --frames N            stop after N frames
  --seconds S           stop after S seconds of game time
  --realtime            pace headless frames to the wall clock (as a window does)
  --seed N              seed of the shared random generator (default: 1 headless; in a
                        window a new one from the clock each run, written in the trace)
  --data-dir DIR        save, preferences and logs (default: $XDG_DATA_HOME/popfield)
  --script FILE         play timed touches from a JSON file (scripts over 16 MB, or with a
                        touch past --seconds, are refused)
  --autoplay            a bot plays, one line per stage result
  --stages N            with --autoplay: stop after N stage results
  --stage N             open stage N (0 is the first), as the developer overlay's Go box does;
                        the stored stage number becomes N
  --trace FILE|-        state changes and game events as JSON lines ('-' is standard output)
  --screenshot FILE     write the last frame as PNG (window and offscreen)
  --size WxH            the window's (and the offscreen frame's) size in pixels, default 540x960
  --ui-layout FILE      at exit, every visible interface element of the last frame as JSON:
                        its screen rectangle, kind, whether it takes touches, and its text
  --config FILE         overlay a JSON object on the build settings (assets/build.json)
  --dev                 show the developer overlay (F1 toggles it)
  --watch               live editing: when a file of the asset folder changes, read the designer
                        data again (scene, templates, stages, materials, settings) and prepare
                        the stage shown again; progress and the session are kept. A damaged
                        file keeps the last good data and shows its line (in the developer
                        overlay, or on standard error headless); headless runs keep the wall
                        clock's pace. The scene's layout (its objects and components) needs a
                        restart.
  --log-level LEVEL     error, warning (the default: warnings and errors), info or debug;
                        without the flag, POPFIELD_LOG_LEVEL sets it
  --version             the version (and the commit it was built from)
  -h, --help            this text

Environment:
  POPFIELD_ASSET_DIR    the game data folder (default: ../share/popfield beside the
                        program, or the source tree's assets/ for a build folder)
  POPFIELD_LOG_LEVEL    the log level, as --log-level
)";
}

}  // namespace app
