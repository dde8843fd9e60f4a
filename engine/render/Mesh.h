// The built-in shapes as vertex data, built once by the renderer: each fills the unit cube
// around the origin (sphere of radius 0.5; box of edge 1; cylinder and cone of radius 0.5 and
// height 1 along y, the cone's tip up; capsule 0.5 across and 1 high along y; plane the 1 x 1
// square in the xz plane, facing +y; ring a thin torus round y, 1 across and kRingTube thick).
// Triangles wind anticlockwise seen from outside, in a right-handed frame (the normal is (b - a) x
// (c - a)).
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <string_view>
#include <vector>

namespace engine {

struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;  // triangles
};

// A geodesic sphere: the icosahedron (a corner at each pole) with each face cut into
// frequency x frequency triangles pushed out onto the sphere, 20 frequency^2 triangles in all.
// Near-equal triangles make it rounder for its count than rings and segments, which crowd the
// poles with slivers.
MeshData MakeSphere(int frequency = 6);
// How far inside the sphere of radius 0.5 the mesh's flattest face lies, as a share of the
// radius: times the radius on screen, the outline's largest error in pixels.
float SphereOutlineGap(const MeshData& sphere);
MeshData MakeBox();
MeshData MakeCylinder(int segments = 24);
MeshData MakeCone(int segments = 24);
MeshData MakePlane();
MeshData MakeCapsule(int segments = 20, int capRings = 6);
// How thick the ring's tube is (its outer edge is at radius 0.5): a ring around a round shape
// reads as a mark on it without hiding it.
inline constexpr float kRingTube = 0.08f;
MeshData MakeRing(int segments = 48, int tubeSegments = 12);

// The built-in mesh of that name ("sphere", "box", ...), or nothing.
std::optional<MeshData> MakeBuiltInMesh(std::string_view name);
// Coarser versions of the round built-in meshes, `level` 1, 2, ... until nothing: each is meant
// for shapes whose radius on screen is below `belowPixels`. Per-triangle work is what a software
// renderer spends its single-threaded time on, and a small balloon does not need 720 of them.
std::optional<MeshData> MakeLowDetailMesh(std::string_view name, int level, float& belowPixels);

}  // namespace engine
