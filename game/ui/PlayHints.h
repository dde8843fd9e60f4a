// What the one-time hints over play share: each shows itself when play begins and hides at every
// other sub-stage state and whenever the game leaves play.
#pragma once

#include <functional>

#include "engine/reactive/Subscription.h"

namespace game {

class GameManager;

// Keeps `onPlay` told when the sub-stage state becomes InGame_Play and `hide` at every other
// sub-stage state and any game state but InGame, through the two subscriptions given (the
// caller's members, so that the hint hears nothing once it is gone). The handlers run on the
// main thread inside the game manager's emissions, for as long as the subscriptions are kept.
void FollowPlay(GameManager& gameManager, engine::Subscription& subStates,
                engine::Subscription& gameStates, std::function<void()> onPlay,
                std::function<void()> hide);

}  // namespace game
