// What happens during play, told to listeners outside the game's own flow (the trace, the
// autoplay bot): a throw, each balloon a flying dart bursts, every balloon that bursts by any
// cause (a dart or a blast), a landing. One per scene; the game's code only emits, and nothing in
// the game listens.
#pragma once

#include "engine/core/Scene.h"
#include "engine/reactive/Subject.h"
#include "game/world/BalloonTypes.h"

namespace game {

class PlayEvents final : public engine::SceneSystem {
 public:
  // The scene's events, made on first use. Listeners subscribe once the game is composed.
  static PlayEvents& Of(engine::Scene& scene);

  engine::Subject<engine::Unit> thrown;  // a held dart left the hand
  engine::Subject<BalloonTypes> burst;   // a flying dart burst a balloon of this kind
  engine::Subject<BalloonTypes> popped;  // a balloon of this kind burst, by a dart or a blast
  engine::Subject<engine::Unit> landed;  // a flying dart came to rest
};

}  // namespace game
