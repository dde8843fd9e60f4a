/*
 * Connects callbacks in the running game to one Trace. HookTrace installs two kinds: listeners set
 * on an object, which the destructor replaces with empty ones, and subscriptions, which the
 * returned TraceHooks keeps in its vector. The callbacks hold the trace by reference and pass it
 * an object of fields, to which Trace::Write prepends the time and frame.
 */
#include "app/TraceHooks.h"

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/GameApp.h"
#include "app/Trace.h"
#include "engine/di/Container.h"
#include "game/compose/OutsideServices.h"
#include "game/feedback/AudioHandler.h"
#include "game/hub/GameManager.h"
#include "game/world/PlayEvents.h"
#include "platform/ads/DesktopAdSdk.h"
#include "platform/haptics/DesktopHaptics.h"
#include "platform/social/DesktopSocialSdk.h"

namespace app {

// These six setters hold callbacks that no Subscription ends, so each one set in HookTrace needs
// its reset here; otherwise it would keep a reference to a destroyed trace. The subscriptions go
// after this body, with the member vector.
TraceHooks::~TraceHooks() {
  game.GetGameManager().gameStateSubject.SetTap({});
  game.GetGameManager().subGameStateSubject.SetTap({});
  game.GetHaptics().SetObserver({});
  game.GetOutsideServices().Ads().SetEventListener({});
  game.GetOutsideServices().Social().SetAppEventListener({});
  game.GetOutsideServices().SetReportListener({});
}

std::unique_ptr<TraceHooks> HookTrace(GameApp& game, Trace& trace) {
  // Made before the first hook, so that an exception further down still runs the destructor and
  // clears what was already set.
  std::unique_ptr<TraceHooks> hooks(new TraceHooks{game, {}});
  game::GameManager& gameManager = game.GetGameManager();
  gameManager.gameStateSubject.SetTap([&trace](game::GameStates state) {
    trace.Write({{"game", game::ToString(state)}});
  });
  gameManager.subGameStateSubject.SetTap([&trace](game::SubGameStates state) {
    trace.Write({{"sub", game::ToString(state)}});
  });
  game.GetHaptics().SetObserver([&trace](const platform::HapticRequest& request) {
    trace.Write({{"event", "haptic"}, {"kind", std::string(request.kind)}});
  });
  // Without an AudioHandler in the container the trace just has no sound lines.
  if (auto* audio = game.GetContainer().TryResolve<game::AudioHandler>()) {
    hooks->subscriptions.push_back(audio->playedSubject.Subscribe([&trace](std::string_view name) {
      trace.Write({{"event", "sound"}, {"name", std::string(name)}});
    }));
  }
  game::OutsideServices& outside = game.GetOutsideServices();
  outside.Ads().SetEventListener([&trace](const platform::AdEvent& event) {
    trace.Write({{"event", "ad"},
                 {"kind", platform::ToString(event.format)},
                 {"action", platform::ToString(event.action)}});
  });
  outside.Social().SetAppEventListener([&trace](const platform::AppEvent& event) {
    // Starts as an object because a default json value is null: an event without parameters gives
    // "params":{}.
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    for (const auto& [key, value] : event.parameters) params[key] = value;
    trace.Write({{"event", "analytics"}, {"name", event.name}, {"params", params}});
  });
  outside.SetReportListener([&trace](long status) {
    trace.Write({{"event", "report"}, {"status", status}});
  });
  game::PlayEvents& play = game::PlayEvents::Of(game.GetScene());
  hooks->subscriptions.push_back(play.thrown.Subscribe([&trace](engine::Unit) {
    trace.Write({{"event", "throw"}});
  }));
  // Every burst, a dart's or a blast's, so that a bomb chain shows balloon by balloon.
  hooks->subscriptions.push_back(play.popped.Subscribe([&trace](game::BalloonTypes type) {
    trace.Write({{"event", "burst"}, {"type", game::ToString(type)}});
  }));
  hooks->subscriptions.push_back(play.landed.Subscribe([&trace](engine::Unit) {
    trace.Write({{"event", "land"}});
  }));
  return hooks;
}

}  // namespace app
