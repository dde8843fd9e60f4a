/*
 * Registers the camera, audio and vibration components under the names scene data uses, with
 * readers for the references the first two take from it; the vibration handler is registered
 * without one.
 */
#include "game/GameComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/feedback/AudioHandler.h"
#include "game/feedback/MainCam.h"
#include "game/feedback/VibrationsHandler.h"

namespace game {

void RegisterFeedbackComponents(engine::ComponentRegistry& registry) {
  registry.Register<MainCam>(
      "MainCam", [](MainCam& c, engine::FieldReader& r) { r.ReadRef("_camera", c._camera); });
  registry.Register<AudioHandler>("AudioHandler", [](AudioHandler& c, engine::FieldReader& r) {
    r.ReadRef("_audioSource", c._audioSource);
  });
  registry.Register<VibrationsHandler>("VibrationsHandler");
}

}  // namespace game
