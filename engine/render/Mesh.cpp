#include "engine/render/Mesh.h"

#include <cmath>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kSphereDetail1Below = 50;
constexpr float kSphereDetail2Below = 25;

void AddQuad(MeshData& mesh, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  mesh.indices.insert(mesh.indices.end(), {a, b, c, a, c, d});
}

// A surface of revolution about y from a profile running from bottom to top: (radius, y) points
// with the outward normal of the profile at each. Rings of equal points share vertices.
void Revolve(MeshData& mesh, const std::vector<glm::vec2>& profile,
             const std::vector<glm::vec2>& normals, int segments) {
  const auto base = static_cast<uint32_t>(mesh.vertices.size());
  const auto columns = static_cast<uint32_t>(segments + 1);
  for (size_t i = 0; i < profile.size(); ++i) {
    for (int s = 0; s <= segments; ++s) {
      const float angle = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
      const float c = std::cos(angle), sn = std::sin(angle);
      mesh.vertices.push_back(
          {{profile[i].x * c, profile[i].y, profile[i].x * sn},
           glm::normalize(glm::vec3(normals[i].x * c, normals[i].y, normals[i].x * sn))});
    }
  }
  for (uint32_t i = 0; i + 1 < profile.size(); ++i) {
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
      const uint32_t a = base + i * columns + s;
      const uint32_t b = a + columns;
      // Going up the profile and round by increasing angle (x towards z): anticlockwise from
      // outside is (a, b, b+1, a+1).
      AddQuad(mesh, a, b, b + 1, a + 1);
    }
  }
}

// A flat disc at height y facing up (+1) or down (-1).
void Disc(MeshData& mesh, float y, float radius, float facing, int segments) {
  const auto centre = static_cast<uint32_t>(mesh.vertices.size());
  const glm::vec3 normal(0, facing, 0);
  mesh.vertices.push_back({{0, y, 0}, normal});
  for (int s = 0; s <= segments; ++s) {
    const float angle = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
    mesh.vertices.push_back({{radius * std::cos(angle), y, radius * std::sin(angle)}, normal});
  }
  for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
    const uint32_t a = centre + 1 + s, b = a + 1;
    // Seen from above, increasing angle runs clockwise (x towards z), so the top disc takes
    // (centre, b, a).
    if (facing > 0)
      mesh.indices.insert(mesh.indices.end(), {centre, b, a});
    else
      mesh.indices.insert(mesh.indices.end(), {centre, a, b});
  }
}

}  // namespace

MeshData MakeSphere(int segments, int rings) {
  MeshData mesh;
  std::vector<glm::vec2> profile, normals;
  for (int r = 0; r <= rings; ++r) {
    const float polar = kPi * static_cast<float>(r) / static_cast<float>(rings) - kPi / 2;
    const glm::vec2 point(std::cos(polar), std::sin(polar));
    profile.push_back(point * 0.5f);
    normals.push_back(point);
  }
  // The poles have no radius (cos(pi / 2) is a hair below 0 in floats, which would fold the
  // last ring inside out); their normals get a hair of radius to keep a direction.
  profile.front().x = profile.back().x = 0;
  normals.front() = {1e-4f, -1};
  normals.back() = {1e-4f, 1};
  Revolve(mesh, profile, normals, segments);
  return mesh;
}

MeshData MakeBox() {
  MeshData mesh;
  // Each face: its normal and two edge directions u, v with u x v = normal.
  const glm::vec3 faces[6][3] = {
      {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
  };
  for (const auto& face : faces) {
    const glm::vec3 n = face[0], u = face[1], v = face[2];
    const auto base = static_cast<uint32_t>(mesh.vertices.size());
    const glm::vec3 centre = n * 0.5f;
    mesh.vertices.push_back({centre - u * 0.5f - v * 0.5f, n});
    mesh.vertices.push_back({centre + u * 0.5f - v * 0.5f, n});
    mesh.vertices.push_back({centre + u * 0.5f + v * 0.5f, n});
    mesh.vertices.push_back({centre - u * 0.5f + v * 0.5f, n});
    AddQuad(mesh, base, base + 1, base + 2, base + 3);
  }
  return mesh;
}

MeshData MakeCylinder(int segments) {
  MeshData mesh;
  Revolve(mesh, {{0.5f, -0.5f}, {0.5f, 0.5f}}, {{1, 0}, {1, 0}}, segments);
  Disc(mesh, 0.5f, 0.5f, 1, segments);
  Disc(mesh, -0.5f, 0.5f, -1, segments);
  return mesh;
}

MeshData MakeCone(int segments) {
  MeshData mesh;
  // The side's normal leans up by the slope: radius 0.5 over height 1.
  const glm::vec2 n = glm::normalize(glm::vec2(1, 0.5f));
  Revolve(mesh, {{0.5f, -0.5f}, {0.0f, 0.5f}}, {n, n}, segments);
  Disc(mesh, -0.5f, 0.5f, -1, segments);
  return mesh;
}

MeshData MakePlane() {
  MeshData mesh;
  const glm::vec3 n(0, 1, 0);
  mesh.vertices = {
      {{-0.5f, 0, -0.5f}, n}, {{-0.5f, 0, 0.5f}, n}, {{0.5f, 0, 0.5f}, n}, {{0.5f, 0, -0.5f}, n}};
  AddQuad(mesh, 0, 1, 2, 3);
  return mesh;
}

MeshData MakeCapsule(int segments, int capRings) {
  MeshData mesh;
  const float radius = 0.25f, half = 0.5f - radius;
  std::vector<glm::vec2> profile, normals;
  for (int r = 0; r <= capRings; ++r) {  // bottom cap, from the pole up to the equator
    const float polar = -kPi / 2 + kPi / 2 * static_cast<float>(r) / static_cast<float>(capRings);
    const glm::vec2 p(std::cos(polar), std::sin(polar));
    profile.push_back(p * radius - glm::vec2(0, half));
    normals.push_back(p);
  }
  for (int r = 0; r <= capRings; ++r) {  // top cap, from the equator up to the pole
    const float polar = kPi / 2 * static_cast<float>(r) / static_cast<float>(capRings);
    const glm::vec2 p(std::cos(polar), std::sin(polar));
    profile.push_back(p * radius + glm::vec2(0, half));
    normals.push_back(p);
  }
  profile.front().x = profile.back().x = 0;
  normals.front() = {1e-4f, -1};
  normals.back() = {1e-4f, 1};
  Revolve(mesh, profile, normals, segments);
  return mesh;
}

std::optional<MeshData> MakeBuiltInMesh(std::string_view name) {
  if (name == "sphere") return MakeSphere();
  if (name == "box") return MakeBox();
  if (name == "cylinder") return MakeCylinder();
  if (name == "cone") return MakeCone();
  if (name == "plane") return MakePlane();
  if (name == "capsule") return MakeCapsule();
  return std::nullopt;
}

std::optional<MeshData> MakeLowDetailMesh(std::string_view name, int level, float& belowPixels) {
  // An n-sided outline misses the circle by r (1 - cos(pi / n)): 16 sides stay within a pixel up
  // to a radius of 50 pixels, 12 sides up to 25 (smooth normals hide the rest).
  if (name != "sphere" && name != "capsule") return std::nullopt;
  const bool sphere = name == "sphere";
  switch (level) {
    case 1:
      belowPixels = kSphereDetail1Below;
      return sphere ? MakeSphere(16, 10) : MakeCapsule(16, 4);
    case 2:
      belowPixels = kSphereDetail2Below;
      return sphere ? MakeSphere(12, 8) : MakeCapsule(12, 3);
    default:
      return std::nullopt;
  }
}

}  // namespace engine
