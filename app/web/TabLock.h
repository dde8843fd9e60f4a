// One tab of the game at a time on one save. The page holds the browser's lock on the save (the
// Web Locks API) for as long as it lives; a second tab of the game waits for it, saying on its
// status line that the game is open in another tab, and starts by itself once that tab is
// closed, reading the save as the first one left it. Two tabs never both write the save, so
// neither overwrites the other's progress. Where the browser has no locks the page starts at once.
// A page put in the back-forward cache lets the lock go, and starts again when taken back.
//
// Contract: Request() once, before the save is loaded; the save may be loaded once IsHeld(), and
// `onHeld` is called the moment it is (from the browser's lock callback, or at once inside
// Request where the browser has no locks), so that the save's read need not wait for a frame.
#pragma once

#include <functional>

namespace app {

class TabLock {
 public:
  static void Request(std::function<void()> onHeld = {});
  static bool IsHeld();
};

}  // namespace app
