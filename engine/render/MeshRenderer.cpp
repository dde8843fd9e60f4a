/*
 * Lists and checks the built-in mesh names from one static table; matching is exact, case
 * included.
 */
#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <array>

namespace engine {

namespace {
// MakeBuiltInMesh tests for these same names, so a new shape needs both.
constexpr std::array<std::string_view, 6> kBuiltIn = {"sphere", "box",   "cylinder",
                                                      "cone",   "plane", "capsule"};
}  // namespace

std::span<const std::string_view> MeshRenderer::BuiltInMeshes() {
  return kBuiltIn;
}

bool MeshRenderer::IsBuiltInMesh(std::string_view name) {
  return std::find(kBuiltIn.begin(), kBuiltIn.end(), name) != kBuiltIn.end();
}

}  // namespace engine
