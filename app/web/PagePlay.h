// What the page's address asks of a visit, once the game is composed: the trace handed to the
// page line by line (window.popfield.trace) and the autoplay bot, as the program's --trace and
// --autoplay give them. It also answers the page's window.popfield.kept(): what the player's
// save holds now (the stage the lobby offers, the sound switch), and window.popfield.time(): the
// game's clock, for tests and tools.
//
// Contract: made after the game and torn down before it, one at a time; Step() once before each
// frame.
#pragma once

#include <cstdint>
#include <memory>

#include "app/PageQuery.h"

namespace app {

class Autoplay;
class GameApp;
class Trace;
struct TraceHooks;

class PagePlay {
 public:
  // The page's options from its address (the program's first argument, which index.html sets to
  // the address's query); anything wrong is said once on the console and gives the defaults.
  static PageOptions ReadOptions(int argc, char** argv);

  PagePlay(GameApp& game, const PageOptions& options, uint64_t seed);
  // The one made last, while it lives (what kept() reads).
  static PagePlay* Current();
  ~PagePlay();
  PagePlay(const PagePlay&) = delete;
  PagePlay& operator=(const PagePlay&) = delete;

  // The bot's touches for the next frame, until it has played what it was asked to.
  void Step();
  // The visit's trace, when the address asked for one (others add their lines to it).
  Trace* GetTrace() { return trace_.get(); }

  // What the save holds now: the stage the lobby offers, and whether the sound is on.
  int KeptStage() const;
  bool KeptSound() const;
  // The game's own clock (scaled game seconds since the start), which tests wait on: a slow
  // machine draws fewer frames, and the game's time then runs slower than the wall clock.
  double GameTime() const;

 private:
  GameApp& game_;
  std::unique_ptr<Trace> trace_;
  std::unique_ptr<TraceHooks> hooks_;
  std::unique_ptr<Autoplay> bot_;
};

}  // namespace app
