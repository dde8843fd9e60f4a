// The page's save folder kept in the browser's lasting storage (IndexedDB): the folder is loaded
// from it before the game starts, and written back after every sync the save's database makes,
// which is after every write the game commits. The game's stores stay as they are; only the file
// system under them is made lasting.
//
// Contract: Load once, before anything opens a file in the folder; the game may start when
// IsLoaded() turns true (it does even when the browser keeps nothing: the save then lasts for the
// visit only, which one line on the console says). A damaged record of the storage is set aside
// (kept apart, one line names it) and the rest of the folder loaded. Write-backs never overlap:
// one asked for while another runs follows it. One that fails (a full storage) is said once and
// tried again, less and less often, until one succeeds. A page put in the browser's back-forward
// cache lets the storage go (its writes cut short, nothing more written from it), and a read that
// has no answer in time (a frozen page holding the store) is made again, then given up for a save
// of this visit only. Its lines go through the log front. Main thread only.
#pragma once

#include <string>

namespace app {

class BrowserSave {
 public:
  // Mounts lasting storage on `folder` and starts reading it back.
  static void Load(const std::string& folder);
  static bool IsLoaded();
  // Asks for the folder to be written back (the database's syncs do this themselves).
  static void Flush();
  // Writes the folder back at once; only from outside the database's calls (no commit running),
  // e.g. when the page is hidden.
  static void FlushNow();
};

}  // namespace app
