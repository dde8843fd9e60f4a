#include "app/web/TabLock.h"

#include <emscripten.h>

namespace app {

namespace {

// The lock is asked for at once if free; otherwise the status line says why nothing starts and a
// second request waits in the browser's queue. A granted lock is kept by a promise that never
// settles: the browser lets it go when the page goes.
// clang-format off
EM_JS(void, RequestLock, (), {
  const lock = Module.popfieldTabLock = {held: false, waiting: false};
  if (!navigator.locks) {
    lock.held = true;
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

void TabLock::Request() {
  RequestLock();
}

bool TabLock::IsHeld() {
  return LockHeld() != 0;
}

}  // namespace app
