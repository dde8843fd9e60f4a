/*
 * Keeps the fixed list of built-in mesh names in one array, which the returned span views and the
 * exact, case-sensitive linear search reads, so both agree.
 */
#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <array>

namespace engine {

namespace {
constexpr std::array<std::string_view, 7> kBuiltIn = {"sphere", "box",     "cylinder", "cone",
                                                      "plane",  "capsule", "ring"};
}  // namespace

std::span<const std::string_view> MeshRenderer::BuiltInMeshes() {
  return kBuiltIn;
}

bool MeshRenderer::IsBuiltInMesh(std::string_view name) {
  return std::find(kBuiltIn.begin(), kBuiltIn.end(), name) != kBuiltIn.end();
}

}  // namespace engine
