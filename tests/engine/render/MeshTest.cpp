// The built-in shapes: closed surfaces wound anticlockwise from outside (the renderer culls the
// other side), with normals that agree, inside the unit cube.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

namespace engine {
namespace {

// Every built-in shape and each of its coarser versions, with a label for messages.
std::vector<std::pair<std::string, MeshData>> AllMeshes() {
  std::vector<std::pair<std::string, MeshData>> all;
  for (std::string_view name : MeshRenderer::BuiltInMeshes()) {
    std::optional<MeshData> mesh = MakeBuiltInMesh(name);
    EXPECT_TRUE(mesh) << name;
    if (mesh) all.emplace_back(std::string(name), std::move(*mesh));
    float below = 1e9f;
    for (int level = 1; level < 10; ++level) {
      const float previous = below;
      std::optional<MeshData> coarser = MakeLowDetailMesh(name, level, below);
      if (!coarser) break;
      EXPECT_LT(below, previous) << name << " level " << level;  // coarser for smaller shapes
      EXPECT_LT(coarser->indices.size(), all.back().second.indices.size());
      all.emplace_back(std::string(name) + " level " + std::to_string(level), std::move(*coarser));
    }
  }
  return all;
}

TEST(MeshTest, EveryBuiltInShapeFacesOutwardsAndFitsTheUnitCube) {
  for (const auto& [label, built] : AllMeshes()) {
    SCOPED_TRACE(label);
    const std::string_view name = std::string_view(label).substr(0, label.find(' '));
    const MeshData* mesh = &built;
    ASSERT_EQ(mesh->indices.size() % 3, 0u);
    ASSERT_FALSE(mesh->indices.empty());
    glm::vec3 low(1e9f), high(-1e9f);
    for (const MeshVertex& v : mesh->vertices) {
      low = glm::min(low, v.position);
      high = glm::max(high, v.position);
      EXPECT_NEAR(glm::length(v.normal), 1, 1e-4);
    }
    EXPECT_GE(low.x, -0.5f - 1e-5f);
    EXPECT_LE(high.y, 0.5f + 1e-5f);
    const float height = name == "plane" ? 0.0f : name == "ring" ? kRingTube : 1.0f;
    EXPECT_NEAR(high.y - low.y, height, 1e-5f);
    int inward = 0, disagreeing = 0;
    for (size_t i = 0; i < mesh->indices.size(); i += 3) {
      const MeshVertex& a = mesh->vertices.at(mesh->indices[i]);
      const MeshVertex& b = mesh->vertices.at(mesh->indices[i + 1]);
      const MeshVertex& c = mesh->vertices.at(mesh->indices[i + 2]);
      const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
      if (glm::length(face) < 1e-9f) continue;  // a sliver at a pole
      const glm::vec3 centre = (a.position + b.position + c.position) / 3.0f;
      // Every shape but the ring is convex around the origin; the plane faces up; the ring's
      // tube is convex around the circle through its middle.
      glm::vec3 outwards = name == "plane" ? glm::vec3(0, 1, 0) : centre;
      if (name == "ring")
        outwards =
            centre - glm::normalize(glm::vec3(centre.x, 0, centre.z)) * (0.5f - kRingTube * 0.5f);
      if (glm::dot(face, outwards) <= 0) ++inward;
      if (glm::dot(face, a.normal + b.normal + c.normal) <= 0) ++disagreeing;
    }
    EXPECT_EQ(inward, 0);
    EXPECT_EQ(disagreeing, 0);
  }
}

// Every sphere level is one closed skin: each edge is shared by exactly two triangles running it
// in opposite directions. Faces of the icosahedron that failed to share their edge points would
// leave cracks the background shows through.
TEST(MeshTest, EverySphereLevelIsClosedWithoutCracks) {
  std::vector<MeshData> levels{MakeSphere()};
  float below = 0;
  for (int level = 1; auto coarser = MakeLowDetailMesh("sphere", level, below); ++level)
    levels.push_back(std::move(*coarser));
  ASSERT_GE(levels.size(), 2u);
  for (size_t l = 0; l < levels.size(); ++l) {
    SCOPED_TRACE("level " + std::to_string(l));
    const MeshData& mesh = levels[l];
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    for (size_t i = 0; i < mesh.indices.size(); i += 3)
      for (size_t k = 0; k < 3; ++k) ++edges[{mesh.indices[i + k], mesh.indices[i + (k + 1) % 3]}];
    int unmatched = 0;
    for (const auto& [edge, count] : edges) {
      const auto reverse = edges.find({edge.second, edge.first});
      if (count != 1 || reverse == edges.end() || reverse->second != 1) ++unmatched;
    }
    EXPECT_EQ(unmatched, 0);
    // Closed and of genus 0: V - E + F = 2.
    const auto v = static_cast<int>(mesh.vertices.size());
    const auto f = static_cast<int>(mesh.indices.size() / 3);
    EXPECT_EQ(v - static_cast<int>(edges.size() / 2) + f, 2);
    for (const MeshVertex& vertex : mesh.vertices)
      EXPECT_NEAR(glm::length(vertex.position), 0.5f, 1e-5f);
  }
}

// A coarser sphere is only offered while its outline stays as close to round on screen as the
// finer one's: each level's gap times the largest radius it is used at is the same few pixels.
TEST(MeshTest, CoarserSpheresAreUsedOnlyWhereTheirOutlineErrorStaysSmall) {
  float previousGap = SphereOutlineGap(MakeSphere());
  EXPECT_GT(previousGap, 0.0f);
  float below = 0;
  int levels = 0;
  for (int level = 1; auto coarser = MakeLowDetailMesh("sphere", level, below); ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const float gap = SphereOutlineGap(*coarser);
    EXPECT_GT(gap, previousGap);
    EXPECT_LE(gap * below, 2.0f);  // pixels
    previousGap = gap;
    ++levels;
  }
  EXPECT_GE(levels, 2);
}

}  // namespace
}  // namespace engine
