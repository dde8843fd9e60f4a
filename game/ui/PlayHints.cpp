/*
 * Ties a hint's two handlers to the game manager's state streams.
 */
#include "game/ui/PlayHints.h"

#include <utility>

#include "game/core/GameStates.h"
#include "game/hub/GameManager.h"

namespace game {

void FollowPlay(GameManager& gameManager, engine::Subscription& subStates,
                engine::Subscription& gameStates, std::function<void()> onPlay,
                std::function<void()> hide) {
  // `hide` is copied here because the second subscription needs it too; `onPlay` has one user and
  // is moved.
  subStates = gameManager.subGameStateSubject.Subscribe(
      [onPlay = std::move(onPlay), hide](SubGameStates state) {
        if (state == SubGameStates::InGame_Play)
          onPlay();
        else
          hide();
      });
  gameStates = gameManager.gameStateSubject.Subscribe([hide](GameStates state) {
    // InGame alone shows nothing; that waits for the sub-state.
    if (state != GameStates::InGame) hide();
  });
}

}  // namespace game
