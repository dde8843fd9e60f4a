#include "app/web/TabLock.h"

#include <emscripten.h>

#include <utility>

namespace app {

namespace {

std::function<void()>& OnHeld() {
  static std::function<void()> onHeld;
  return onHeld;
}

// The lock is asked for at once if free; otherwise the status line says why nothing starts and a
// second request waits in the browser's queue. A granted lock is kept by a promise that never
// settles: the browser lets it go when the page goes.
// clang-format off
EM_JS(void, RequestLock, (), {
  const lock = Module.popfieldTabLock = {held: false, waiting: false};
  if (!navigator.locks) {
    lock.held = true;
    _popfield_tab_lock_held();
    return;
  }
  const status = (text) => {
    const line = document.getElementById('status');
    if (line) line.textContent = text;
  };
  const keep = () => {
    lock.held = true;
    if (lock.waiting) status("");
    lock.waiting = false;
    _popfield_tab_lock_held();
    return new Promise(() => {});
  };
  navigator.locks.request('popfield-save', {ifAvailable: true}, (granted) => {
    if (granted) return keep();
    lock.waiting = true;
    status('The game is open in another tab. It continues here when that tab is closed.');
    navigator.locks.request('popfield-save', keep);
    return undefined;
  });
});

EM_JS(int, LockHeld, (), { return Module.popfieldTabLock && Module.popfieldTabLock.held ? 1 : 0; });
// clang-format on

}  // namespace

void TabLock::Request(std::function<void()> onHeld) {
  OnHeld() = std::move(onHeld);
  RequestLock();
}

bool TabLock::IsHeld() {
  return LockHeld() != 0;
}

}  // namespace app

// The lock's callback on the page calls this once the lock is held.
extern "C" EMSCRIPTEN_KEEPALIVE void popfield_tab_lock_held() {
  if (auto& onHeld = app::OnHeld()) onHeld();
}
