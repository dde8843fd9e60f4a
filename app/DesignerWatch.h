// Live editing of the designer data (--watch): watches the asset folder and, once a burst of
// edits has settled, reads the designer data again into the running game (see
// ComposedGame::ReloadDesignerData). A damaged file keeps the last good data; its one line, the
// one a start would stop with, goes to the listeners (the developer overlay in a window,
// standard error headless, the trace), and a later fix loads.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/FolderWatch.h"
#include "game/compose/ComposedGame.h"

namespace app {

class GameApp;

struct DesignerReloadOutcome {
  std::string error;  // empty: the new data is in
  game::DesignerReload reload;
  int targets = -1;  // balloons of the stage prepared again, or -1
};

class DesignerWatch {
 public:
  using Listener = std::function<void(const DesignerReloadOutcome&)>;

  // Watches `game`'s asset folder; nothing, with one line in `error`, when it cannot.
  static std::unique_ptr<DesignerWatch> Create(GameApp& game, std::string& error,
                                               const engine::FolderWatch::Settings& settings = {});

  // Called in order for every reload, good or not.
  void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }
  // Between frames: reloads once the folder has settled after a change. True when it did.
  bool Poll();
  // Reads the designer data again now and tells the listeners.
  const DesignerReloadOutcome& ReloadNow();
  // The latest reload, if any.
  const std::optional<DesignerReloadOutcome>& Last() const { return last_; }
  engine::FolderWatch::Method GetMethod() const { return watch_->GetMethod(); }

 private:
  DesignerWatch(GameApp& game, std::unique_ptr<engine::FolderWatch> watch)
      : game_(game), watch_(std::move(watch)) {}

  GameApp& game_;
  std::unique_ptr<engine::FolderWatch> watch_;
  std::vector<Listener> listeners_;
  std::optional<DesignerReloadOutcome> last_;
};

}  // namespace app
