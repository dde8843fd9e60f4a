// Sits on the scene's main camera: fits the field of view to the screen, shakes the camera on
// every balloon removal and puts it back at rest when play starts. The behaviour comes with the
// world work; the settings record is loaded with the other designer settings.
#pragma once

#include <string_view>

#include "engine/core/Component.h"

namespace game {

class MainCam : public engine::Component {
 public:
  struct Settings {
    float shakeForce = 0.3f;      // world units along the camera's forward direction
    float shakeDuration = 0.25f;  // seconds
  };

  std::string_view TypeName() const override { return "MainCam"; }

  // The burst shake, after every balloon removal.
  void ShakeCamera() {}
};

}  // namespace game
