// The phone's vibration for the game's haptic requests, through the browser's vibration call
// where it has one: each request the haptics stand-in records (a typed one as a short pattern of
// its own, a plain one as one buzz) vibrates the phone. Where the browser has no vibration (most
// desktops, some phones' browsers) nothing happens and nothing is said; neither before the
// player's first touch, which the browser would refuse with a warning.
#pragma once

#include "platform/haptics/DesktopHaptics.h"

namespace app {

class PageHaptics {
 public:
  // Vibrates for each request `haptics` records from now on, for as long as the page lives.
  static void Follow(platform::DesktopHaptics& haptics);
};

}  // namespace app
