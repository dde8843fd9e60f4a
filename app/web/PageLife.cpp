#include "app/web/PageLife.h"

#include <emscripten/html5.h>

#include <iostream>
#include <string>

#include "app/web/BrowserSave.h"
#include "app/web/FrameClock.h"
#include "engine/render/RenderSystem.h"
#include "platform/social/DesktopSocialSdk.h"

namespace app {

namespace {

constexpr const char* kCanvas = "#canvas";

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* life) {
  static_cast<PageLife*>(life)->Visibility(!event->hidden);
  return EM_FALSE;
}

// True keeps the browser's default from happening: a lost context whose event is not handled so
// is never restored.
EM_BOOL OnContextLost(int, const void*, void* life) {
  static_cast<PageLife*>(life)->ContextLost();
  return EM_TRUE;
}

EM_BOOL OnContextRestored(int, const void*, void* life) {
  static_cast<PageLife*>(life)->ContextRestored();
  return EM_TRUE;
}

}  // namespace

PageLife::PageLife(platform::DesktopSocialSdk& social, engine::RenderSystem* render,
                   FrameClock& clock, Note note, MakeRender makeRender)
    : social_(social),
      render_(render),
      clock_(clock),
      note_(std::move(note)),
      makeRender_(std::move(makeRender)) {}

void PageLife::Listen() {
  emscripten_set_visibilitychange_callback(this, EM_FALSE, OnVisibility);
  emscripten_set_webglcontextlost_callback(kCanvas, this, EM_FALSE, OnContextLost);
  emscripten_set_webglcontextrestored_callback(kCanvas, this, EM_FALSE, OnContextRestored);
  EmscriptenVisibilityChangeEvent now{};
  if (emscripten_get_visibility_status(&now) == EMSCRIPTEN_RESULT_SUCCESS && now.hidden)
    Visibility(false);
  // The loss came before the game: it is told now, as one that comes later is.
  if (!render_ && makeRender_ && note_) note_({{"event", "context"}, {"state", "lost"}});
}

void PageLife::Visibility(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  if (!shown) {
    // Every write the game made is committed already; what may still be on its way is the copy
    // to lasting storage, and a hidden page may never run again (the tab closed, the phone
    // short of memory).
    BrowserSave::FlushNow();
  } else {
    clock_.Restart();
  }
  social_.SetWindowShown(shown);
  if (note_) note_({{"event", "page"}, {"state", shown ? "shown" : "hidden"}});
}

void PageLife::ContextLost() {
  if (!render_ || render_->IsContextLost()) return;
  render_->ContextLost();
  if (note_) note_({{"event", "context"}, {"state", "lost"}});
}

void PageLife::ContextRestored() {
  std::string error;
  bool drawing = false;
  if (render_) {
    if (!render_->IsContextLost()) return;
    drawing = render_->ContextRestored(error);
  } else {
    // The game began without a renderer: it is made now.
    if (!makeRender_) return;
    render_ = makeRender_(error);
    drawing = render_ != nullptr;
  }
  if (!drawing) {
    std::cerr << "popfield: the game cannot draw again after the browser restored its drawing "
                 "context: "
              << error << "\n";
    if (note_) note_({{"event", "context"}, {"state", "failed"}});
    return;
  }
  if (note_) note_({{"event", "context"}, {"state", "restored"}});
}

}  // namespace app
