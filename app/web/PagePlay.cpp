#include "app/web/PagePlay.h"

#include <emscripten.h>

#include <iostream>
#include <string>

#include "app/Autoplay.h"
#include "app/GameApp.h"
#include "app/Trace.h"
#include "app/TraceHooks.h"
#include "engine/di/Container.h"
#include "game/hub/DataManager.h"

namespace app {

namespace {

// Each trace line, as the JSON text --trace writes, to the page (index.html keeps them).
// clang-format off
EM_JS(void, PushTraceLine, (const char* line), {
  if (Module.onTraceLine) Module.onTraceLine(UTF8ToString(line));
});
// clang-format on

PagePlay* current = nullptr;

}  // namespace

PagePlay* PagePlay::Current() {
  return current;
}

PageOptions PagePlay::ReadOptions(int argc, char** argv) {
  PageQueryResult parsed = ParsePageQuery(argc > 1 ? argv[1] : "");
  if (!parsed.error.empty()) std::cerr << "popfield: " << parsed.error << "\n";
  return parsed.options;
}

PagePlay::PagePlay(GameApp& game, const PageOptions& options, uint64_t seed) : game_(game) {
  current = this;
  if (options.trace) {
    trace_ = Trace::ToLines([](const std::string& line) { PushTraceLine(line.c_str()); },
                            game.GetScene());
    // What a replay of this visit passes as its seed.
    trace_->Write({{"seed", seed}});
    hooks_ = HookTrace(game, *trace_);
  }
  if (options.autoplay) {
    AutoplayConfig autoplay;
    autoplay.stages = options.stages.value_or(0);
    autoplay.seed = seed;
    // Its result lines and summary go to the console.
    bot_ = std::make_unique<Autoplay>(game, autoplay, std::cout);
  }
}

PagePlay::~PagePlay() {
  if (current == this) current = nullptr;
  bot_.reset();
  hooks_.reset();
}

void PagePlay::Step() {
  if (bot_ && !bot_->Done()) bot_->Step();
}

int PagePlay::KeptStage() const {
  return game_.GetContainer().Resolve<game::DataManager>().CurrentStage();
}

bool PagePlay::KeptSound() const {
  return !game_.GetContainer().Resolve<game::DataManager>().DisabledSound();
}

double PagePlay::GameTime() const {
  return game_.GetScene().Time().time;
}

}  // namespace app

// window.popfield.kept() in index.html reads these: -1 before the game is composed.
extern "C" EMSCRIPTEN_KEEPALIVE int popfield_kept_stage() {
  const app::PagePlay* play = app::PagePlay::Current();
  return play ? play->KeptStage() : -1;
}
extern "C" EMSCRIPTEN_KEEPALIVE int popfield_kept_sound() {
  const app::PagePlay* play = app::PagePlay::Current();
  return play ? play->KeptSound() : -1;
}
// window.popfield.time(): -1 before the game is composed.
extern "C" EMSCRIPTEN_KEEPALIVE double popfield_game_time() {
  const app::PagePlay* play = app::PagePlay::Current();
  return play ? play->GameTime() : -1;
}
