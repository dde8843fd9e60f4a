// The spine of the game: owns the game-state and sub-game-state subjects and is the first
// subscriber of both. On the states that begin a stage it resets the sub-stage index, picks the
// colour pair and has the stage manager prepare the stage; on the sub-states that end a stage it
// fires the haptic and analytics hooks and raises the stored stage number after a clear.
#pragma once

#include <cstdint>

#include "engine/di/Container.h"
#include "engine/di/Required.h"
#include "engine/reactive/Subject.h"
#include "game/core/ColorPair.h"
#include "game/core/GameStates.h"

namespace game {

class DataManager;
class GameSettings;
class StageManager;
class ThirdPartyManager;
class Stage;
class Dart;

class GameManager : public engine::Injectable {
 public:
  // Creates both subjects and subscribes to them first, before anything else can reach them.
  GameManager();
  void Inject(engine::Container& container) override;

  engine::Subject<GameStates> gameStateSubject;
  engine::Subject<SubGameStates> subGameStateSubject;

  GameStates GameState() const { return _gameState; }
  SubGameStates SubGameState() const { return _subGameState; }
  // Reads and writes the stored stage number on every access; a write persists at once.
  int32_t CurrentStage() const;
  void CurrentStage(int32_t value);
  Stage* ActiveStage() const;
  Dart* ActiveDart() const;
  // Empty until the first Lobby or InGameNext.
  const ColorPair* ActiveColorPair() const { return _activeColorPair; }
  int32_t SubStageIdx() const { return _subStageIdx; }
  void SubStageIdx(int32_t value) { _subStageIdx = value; }

  // The designer data was read again while the game runs (live editing). The colour pair is
  // picked again from the new list, for the stage number it was picked for; in the lobby and in
  // play (the sub-state Play) the stage shown is prepared again, at the same stage number and
  // sub-stage. No state is emitted and nothing stored changes, so the player's progress and the
  // session go on. On the loading and result screens and during a celebration the next
  // preparation picks the new data up. True when a stage was prepared again.
  bool OnDesignerDataChanged();

 private:
  void OnStateChange(GameStates state);
  void OnSubStateChange(SubGameStates state);
  void BeginStage();

  engine::Required<DataManager> _dataManager;
  engine::Required<StageManager> _stageManager;
  engine::Required<ThirdPartyManager> _thirdPartyManager;
  engine::Required<GameSettings> _gameSettings;
  GameStates _gameState = GameStates::GameLoading;
  SubGameStates _subGameState = SubGameStates::None;
  const ColorPair* _activeColorPair = nullptr;
  int32_t colorPairStage_ = 0;  // the stage number _activeColorPair was picked for
  int32_t _subStageIdx = 0;
  engine::Subscription stateSubscription_;
  engine::Subscription subStateSubscription_;
};

}  // namespace game
