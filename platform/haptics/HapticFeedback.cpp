/*
 * Gives each haptic type its fixed name, as a view of a string literal that stays valid for the
 * whole run, so records can keep it without copying.
 */
#include "platform/haptics/HapticFeedback.h"

namespace platform {

std::string_view ToString(HapticType type) {
  switch (type) {
    case HapticType::Selection:
      return "Selection";
    case HapticType::Success:
      return "Success";
    case HapticType::Warning:
      return "Warning";
    case HapticType::Failure:
      return "Failure";
    case HapticType::LightImpact:
      return "LightImpact";
    case HapticType::MediumImpact:
      return "MediumImpact";
    case HapticType::HeavyImpact:
      return "HeavyImpact";
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return "Unknown";
}

}  // namespace platform
