#include "engine/render/Mesh.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kCapsuleDetail1Below = 50;
constexpr float kCapsuleDetail2Below = 25;
// The full sphere splits each icosahedron face 6 x 6 (720 triangles, within a pixel and a half
// of the true outline up to a radius of about 190 pixels); each coarser level one step less,
// down to 2 x 2 (80 triangles).
constexpr int kSphereFrequency = 6;
constexpr int kSphereLowestFrequency = 2;
// How far inside the true outline a coarser sphere's flattest face may sink on screen. With the
// smooth per-pixel shading, a pixel and a half reads as round at a phone's density.
constexpr float kOutlineGapPixels = 1.5f;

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

MeshData MakeSphere(int frequency) {
  frequency = std::max(frequency, 1);
  // The icosahedron's corners on the unit sphere: the poles, and two rings of five at latitudes
  // +-atan(1/2), the lower ring half a step round from the upper.
  std::array<glm::vec3, 12> corners;
  corners[0] = {0, 1, 0};
  corners[11] = {0, -1, 0};
  const float latitude = std::atan(0.5f);
  const float ringY = std::sin(latitude), ringRadius = std::cos(latitude);
  for (int i = 0; i < 5; ++i) {
    const float upper = 2 * kPi * static_cast<float>(i) / 5, lower = upper + kPi / 5;
    corners[1 + i] = {ringRadius * std::cos(upper), ringY, ringRadius * std::sin(upper)};
    corners[6 + i] = {ringRadius * std::cos(lower), -ringY, ringRadius * std::sin(lower)};
  }
  std::vector<std::array<int, 3>> faces;
  for (int i = 0; i < 5; ++i) {
    const int j = (i + 1) % 5;
    faces.push_back({0, 1 + j, 1 + i});
    faces.push_back({1 + i, 1 + j, 6 + i});
    faces.push_back({6 + i, 1 + j, 6 + j});
    faces.push_back({11, 6 + i, 6 + j});
  }

  MeshData mesh;
  // Faces share the points of their common edges; those come out of different sums, so they
  // are matched by distance rather than bit for bit.
  auto vertexAt = [&](glm::vec3 point) {
    const glm::vec3 normal = glm::normalize(point);
    for (size_t v = 0; v < mesh.vertices.size(); ++v)
      if (glm::dot(mesh.vertices[v].normal - normal, mesh.vertices[v].normal - normal) < 1e-10f)
        return static_cast<uint32_t>(v);
    mesh.vertices.push_back({normal * 0.5f, normal});
    return static_cast<uint32_t>(mesh.vertices.size() - 1);
  };
  const float n = static_cast<float>(frequency);
  for (const auto& face : faces) {
    const glm::vec3 a = corners[face[0]], b = corners[face[1]], c = corners[face[2]];
    // Row i runs from a towards b, column j from a towards c.
    auto point = [&](int i, int j) {
      return vertexAt(a + (b - a) * (static_cast<float>(i) / n) +
                      (c - a) * (static_cast<float>(j) / n));
    };
    for (int i = 0; i < frequency; ++i) {
      for (int j = 0; i + j < frequency; ++j) {
        // Both small triangles keep the face's turn (i towards b, then j towards c).
        mesh.indices.insert(mesh.indices.end(), {point(i, j), point(i + 1, j), point(i, j + 1)});
        if (i + j + 1 < frequency)
          mesh.indices.insert(mesh.indices.end(),
                              {point(i + 1, j), point(i + 1, j + 1), point(i, j + 1)});
      }
    }
  }
  return mesh;
}

float SphereOutlineGap(const MeshData& sphere) {
  float gap = 0;
  for (size_t i = 0; i + 2 < sphere.indices.size(); i += 3) {
    const glm::vec3 a = sphere.vertices[sphere.indices[i]].position;
    const glm::vec3 b = sphere.vertices[sphere.indices[i + 1]].position;
    const glm::vec3 c = sphere.vertices[sphere.indices[i + 2]].position;
    const glm::vec3 face = glm::cross(b - a, c - a);
    const float area = glm::length(face);
    if (area < 1e-12f) continue;
    // A flat face is farthest inside the sphere where its plane is: at the plane's distance.
    gap = std::max(gap, 1 - std::abs(glm::dot(face / area, a)) / 0.5f);
  }
  return gap;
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

MeshData MakeRing(int segments, int tubeSegments) {
  MeshData mesh;
  // The tube's cross-section runs anticlockwise in the (radius, y) plane, so that its outward
  // normal is on the same side as a profile running up the outside of a cylinder.
  const float tube = kRingTube * 0.5f, centre = 0.5f - tube;
  std::vector<glm::vec2> profile, normals;
  for (int i = 0; i <= tubeSegments; ++i) {
    const float angle = 2 * kPi * static_cast<float>(i) / static_cast<float>(tubeSegments);
    const glm::vec2 n(std::cos(angle), std::sin(angle));
    profile.push_back(glm::vec2(centre, 0) + n * tube);
    normals.push_back(n);
  }
  Revolve(mesh, profile, normals, segments);
  return mesh;
}

std::optional<MeshData> MakeBuiltInMesh(std::string_view name) {
  if (name == "sphere") return MakeSphere(kSphereFrequency);
  if (name == "box") return MakeBox();
  if (name == "cylinder") return MakeCylinder();
  if (name == "cone") return MakeCone();
  if (name == "plane") return MakePlane();
  if (name == "capsule") return MakeCapsule();
  if (name == "ring") return MakeRing();
  return std::nullopt;
}

std::optional<MeshData> MakeLowDetailMesh(std::string_view name, int level, float& belowPixels) {
  if (level < 1) return std::nullopt;
  if (name == "sphere") {
    const int frequency = kSphereFrequency - level;
    if (frequency < kSphereLowestFrequency) return std::nullopt;
    MeshData coarser = MakeSphere(frequency);
    belowPixels = kOutlineGapPixels / SphereOutlineGap(coarser);
    return coarser;
  }
  // An n-sided outline misses the circle by r (1 - cos(pi / n)): 16 sides stay within a pixel up
  // to a radius of 50 pixels, 12 sides up to 25 (smooth normals hide the rest).
  if (name != "capsule") return std::nullopt;
  switch (level) {
    case 1:
      belowPixels = kCapsuleDetail1Below;
      return MakeCapsule(16, 4);
    case 2:
      belowPixels = kCapsuleDetail2Below;
      return MakeCapsule(12, 3);
    default:
      return std::nullopt;
  }
}

}  // namespace engine
