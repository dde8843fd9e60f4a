// Draws one of the built-in meshes in a material on its object. Plain data for the renderer: the
// window's drawing pass reads it; nothing here touches the graphics device.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/render/Material.h"

namespace engine {

class MeshRenderer : public Component {
 public:
  // The unit shapes the renderer builds itself, each filling the unit cube around the origin
  // (a plane is the 1 × 1 square in the local xz plane, facing +y).
  static std::span<const std::string_view> BuiltInMeshes();
  static bool IsBuiltInMesh(std::string_view name);

  std::string mesh = "sphere";
  std::shared_ptr<const Material> material;  // none: the renderer's plain white
  bool castShadows = true;                   // darkens what lies behind it from the key light
  // 0..1: the sharp highlight and bright rim of a polished, rounded surface (a balloon), on top of
  // its material's own lighting.
  float sheen = 0;
};

}  // namespace engine
