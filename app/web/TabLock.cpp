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
// second request waits in the browser's queue. A granted lock is kept by a promise that settles
// only when the page is put in the browser's back-forward cache: a page kept there is frozen, and
// would hold the lock from the game's next page for as long as the cache keeps it, so it lets the
// lock go (and a request still waiting is withdrawn). Taken back out of the cache, the page holds
// neither the lock nor the save any more, and another page of the game may have moved the save
// on meanwhile: it starts again, as a new visit.
// clang-format off
EM_JS(void, RequestLock, (), {
  const lock = Module.popfieldTabLock = {held: false, waiting: false, left: false, release: null,
                                         withdraw: null};
  addEventListener("pagehide", (event) => {
    if (!event.persisted) return;
    lock.left = true;
    if (lock.release) lock.release();
    if (lock.withdraw) lock.withdraw.abort();
  });
  addEventListener("pageshow", (event) => {
    if (event.persisted) location.reload();
  });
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
    if (lock.left) return undefined;
    lock.held = true;
    if (lock.waiting) status("");
    lock.waiting = false;
    _popfield_tab_lock_held();
    return new Promise((resolve) => { lock.release = resolve; });
  };
  navigator.locks.request('popfield-save', {ifAvailable: true}, (granted) => {
    if (granted) return keep();
    if (lock.left) return undefined;
    lock.waiting = true;
    status('The game is open in another tab. It continues here when that tab is closed.');
    lock.withdraw = typeof AbortController === "function" ? new AbortController() : null;
    navigator.locks.request('popfield-save', lock.withdraw ? {signal: lock.withdraw.signal} : {}, keep)
        .catch(() => {});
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
