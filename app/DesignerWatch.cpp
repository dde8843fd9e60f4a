/*
 * Turns a settled folder change into one reload and one outcome, stored before the listeners
 * receive it by reference. Poll and a direct ReloadNow call end in the same steps.
 */
#include "app/DesignerWatch.h"

#include "app/GameApp.h"
#include "game/hub/GameManager.h"
#include "game/stages/Stage.h"

namespace app {

std::unique_ptr<DesignerWatch> DesignerWatch::Create(
    GameApp& game, std::string& error, const engine::FolderWatch::Settings& settings) {
  auto watch = engine::FolderWatch::Create(game.AssetDir(), settings, error);
  if (!watch) return nullptr;
  // The constructor is private, so std::make_unique could not reach it.
  return std::unique_ptr<DesignerWatch>(new DesignerWatch(game, std::move(watch)));
}

bool DesignerWatch::Poll() {
  if (!watch_->Poll(engine::FolderWatch::Clock::now())) return false;
  ReloadNow();
  return true;
}

const DesignerReloadOutcome& DesignerWatch::ReloadNow() {
  DesignerReloadOutcome outcome;
  engine::LoadResult<game::DesignerReload> reload = game_.ReloadDesignerData();
  if (reload) {
    outcome.reload = *reload;
  } else {
    outcome.error = reload.Error().message;
  }
  // The count also stays -1 when a stage was prepared but none is active.
  if (outcome.reload.stagePrepared)
    if (const game::Stage* stage = game_.GetGameManager().ActiveStage())
      outcome.targets = static_cast<int>(stage->Targets().size());
  last_ = std::move(outcome);
  for (const Listener& listener : listeners_) listener(*last_);
  return *last_;
}

}  // namespace app
