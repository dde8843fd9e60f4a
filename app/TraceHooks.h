// The trace's sources, for the program's --trace and the page's trace alike: every emission into
// the two state subjects in the order they were made, and the game's events (throws, bursts,
// landings, sounds, haptics, analytics, adverts, reports), each written as one trace line.
#pragma once

#include <memory>
#include <vector>

#include "engine/reactive/Subscription.h"

namespace app {

class GameApp;
class Trace;

// Holds the hooks; they end with it, before the trace does. The game and the trace must outlive
// it.
struct TraceHooks {
  GameApp& game;
  std::vector<engine::Subscription> subscriptions;
  ~TraceHooks();
};

std::unique_ptr<TraceHooks> HookTrace(GameApp& game, Trace& trace);

}  // namespace app
