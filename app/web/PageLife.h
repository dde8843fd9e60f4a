// What the page's life does to the game.
// - Hidden (another tab, the phone locked, the browser in the background): the save is written
//   back to lasting storage first, then the game pauses through the same path as the social
//   SDK's hide (time scale 0), and no frame runs until the page is shown again. Shown: the game
//   resumes and the frame clock starts over, so the hidden time is no game time.
// - The WebGL context lost: the renderer lets its GPU resources go and nothing is drawn; the
//   scene (the stage, the progress) goes on. Restored: the renderer is made again. A context
//   lost while the page started (before the renderer could be made) is the same: the game is
//   composed without a renderer, and the renderer is made when the context is restored.
// Each change is one trace line: {"event":"page","state":"hidden"|"shown"} and
// {"event":"context","state":"lost"|"restored"|"failed"}.
//
// Contract: one per page, made once the game is composed, never moved, and kept as long as the
// page (the browser calls it from its events, between frames). Main thread only.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace engine {
class RenderSystem;
}
namespace platform {
class DesktopSocialSdk;
}

namespace app {

class FrameClock;

class PageLife {
 public:
  // Receives the fields of each trace line.
  using Note = std::function<void(const nlohmann::ordered_json&)>;
  // Makes the renderer and adds it to the game's scene, for a game composed while its context
  // was lost; nothing, with `error` set, when it cannot be made.
  using MakeRender = std::function<engine::RenderSystem*(std::string& error)>;

  // `render` is null when the context was lost before the renderer could be made: `makeRender`
  // makes it once the context is back.
  PageLife(platform::DesktopSocialSdk& social, engine::RenderSystem* render, FrameClock& clock,
           Note note, MakeRender makeRender = {});
  PageLife(const PageLife&) = delete;
  PageLife& operator=(const PageLife&) = delete;

  // Starts listening to the page's visibility and the canvas's context (and takes the page's
  // visibility as it is now).
  void Listen();

  // Whether frames should run: the page is seen.
  bool IsShown() const { return shown_; }

  // The page's events (public for the browser's callbacks).
  void Visibility(bool shown);
  void ContextLost();
  void ContextRestored();

 private:
  platform::DesktopSocialSdk& social_;
  engine::RenderSystem* render_;
  FrameClock& clock_;
  Note note_;
  MakeRender makeRender_;
  bool shown_ = true;
};

}  // namespace app
