#include "game/stages/BalloonLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <tuple>

#include "engine/core/SegmentBox.h"

namespace game {

namespace {

constexpr glm::vec3 kUp{0, 1, 0};

float DistanceToSegment(const glm::vec3& point, const glm::vec3& a, const glm::vec3& b) {
  const glm::vec3 ab = b - a;
  const float length2 = glm::dot(ab, ab);
  const float f = length2 > 0 ? glm::dot(point - a, ab) / length2 : 0.0f;
  return glm::distance(point, a + ab * std::clamp(f, 0.0f, 1.0f));
}

// The segment a..b against the box -half..half.
bool SegmentMeetsBox(const glm::vec3& a, const glm::vec3& b, const glm::vec3& half) {
  return engine::SegmentMeetsBox(a, b, -half, half);
}

}  // namespace

BalloonLayout::BalloonLayout(LayoutRules rules) : rules_(rules) {
  for (const LayoutScreen& screen : rules_.screens)
    toLocal_.push_back(glm::inverse(screen.toWorld));
  const int steps = static_cast<int>(std::floor(rules_.halfSize / kLattice + 1e-4f));
  for (int x = -steps; x <= steps; ++x)
    for (int y = -steps; y <= steps; ++y)
      for (int z = -steps; z <= steps; ++z)
        lattice_.push_back(rules_.centre + glm::vec3(x, y, z) * kLattice);
}

std::vector<glm::vec3> BalloonLayout::PackingGrid(float spacing) const {
  std::vector<glm::vec3> grid;
  if (!(spacing > 0)) return grid;
  // Centred in the cube, so that its outer points sit on the cube's faces where they fit.
  const float side = std::floor(2 * rules_.halfSize / spacing + 1e-4f) + 1;
  const int count = side < static_cast<float>(kMaxGridSide) ? static_cast<int>(side) : kMaxGridSide;
  const float first = -0.5f * spacing * static_cast<float>(count - 1);
  for (int x = 0; x < count; ++x)
    for (int y = 0; y < count; ++y)
      for (int z = 0; z < count; ++z)
        grid.push_back(rules_.centre + glm::vec3(first) + glm::vec3(x, y, z) * spacing);
  return grid;
}

bool BalloonLayout::UnderBand(const LayoutBalloon& b, float allowed) const {
  if (!rules_.sight) return false;
  const LayoutSight& sight = *rules_.sight;
  glm::vec3 forward(sight.forward.x, 0, sight.forward.z);
  if (glm::dot(forward, forward) < 1e-8f) return false;
  forward = glm::normalize(forward);
  const float drop = glm::radians(sight.bandDropDegrees);
  // The band's edge seen from the eye is a plane through it; its normal points to the part of
  // the world that shows below the band.
  const glm::vec3 normal = -kUp * std::cos(drop) - forward * std::sin(drop);
  const float below = glm::dot(normal, b.position - sight.eye);
  return below < b.radius * b.scale * (1.0f - allowed);
}

std::vector<glm::vec3> BalloonLayout::Flight(const LayoutBalloon& target) const {
  std::vector<glm::vec3> points;
  if (!rules_.sight) return points;
  const LayoutSight& sight = *rules_.sight;
  const glm::vec3 toTarget = target.position - sight.eye;
  const float distance = glm::length(toTarget);
  if (distance <= sight.heldDistance) return points;
  const glm::vec3 start = sight.eye + toTarget * (sight.heldDistance / distance);
  const float dropToTarget = start.y - target.position.y;
  const float dropToFloor = start.y - sight.floorHeight;
  if (dropToTarget <= 0 || dropToFloor <= 0) return points;
  // Let go level, a dart covers ground in proportion to the square root of its drop.
  const glm::vec2 across(target.position.x - start.x, target.position.z - start.z);
  for (int i = 0; i <= kFlightPieces; ++i) {
    const float drop = dropToFloor * static_cast<float>(i) / kFlightPieces;
    const glm::vec2 flat = glm::vec2(start.x, start.z) + across * std::sqrt(drop / dropToTarget);
    points.emplace_back(flat.x, start.y - drop, flat.y);
  }
  return points;
}

bool BalloonLayout::Near(const LayoutBalloon& dark, const std::vector<glm::vec3>& flight,
                         float clearance) {
  const float reach = dark.radius * dark.scale + clearance;
  for (size_t i = 1; i < flight.size(); ++i) {
    // Pieces wholly above or below the balloon cannot come near it.
    const float low = std::min(flight[i - 1].y, flight[i].y);
    const float high = std::max(flight[i - 1].y, flight[i].y);
    if (dark.position.y + reach < low || dark.position.y - reach > high) continue;
    if (DistanceToSegment(dark.position, flight[i - 1], flight[i]) < reach) return true;
  }
  return false;
}

bool BalloonLayout::Shields(const LayoutBalloon& dark, const LayoutBalloon& other,
                            float clearance) const {
  return Near(dark, Flight(other), clearance);
}

bool BalloonLayout::Screened(const LayoutBalloon& b) const {
  if (!rules_.sight) return false;
  for (size_t i = 0; i < rules_.screens.size(); ++i) {
    const glm::mat4& toLocal = toLocal_[i];
    const glm::vec3 eye(toLocal * glm::vec4(rules_.sight->eye, 1));
    const glm::vec3 centre(toLocal * glm::vec4(b.position, 1));
    if (SegmentMeetsBox(eye, centre, rules_.screens[i].half)) return true;
  }
  return false;
}

bool BalloonLayout::InScreen(const LayoutBalloon& b) const {
  const float r = b.radius * b.scale;
  for (size_t i = 0; i < rules_.screens.size(); ++i) {
    const LayoutScreen& screen = rules_.screens[i];
    // The box's nearest point, found in its own space and measured in the world's.
    const glm::vec3 local(toLocal_[i] * glm::vec4(b.position, 1));
    const glm::vec3 nearest = glm::clamp(local, -screen.half, screen.half);
    const glm::vec3 world(screen.toWorld * glm::vec4(nearest, 1));
    if (glm::distance(world, b.position) < r) return true;
  }
  return false;
}

bool BalloonLayout::Fits(const LayoutBalloon& b, const std::vector<LayoutBalloon>& placed,
                         const std::vector<std::vector<glm::vec3>>& flights,
                         const Strictness& s) const {
  if (UnderBand(b, s.bandAllowance)) return false;
  if (InScreen(b) || (s.inView && Screened(b))) return false;
  const float r = b.radius * b.scale;
  for (const LayoutBalloon& other : placed)
    if (glm::distance(b.position, other.position) < r + other.radius * other.scale + s.gap)
      return false;
  if (b.dark && s.flightClearance >= 0)
    for (size_t i = 0; i < placed.size(); ++i)
      if (!placed[i].dark && Near(b, flights[i], s.flightClearance)) return false;
  return true;
}

std::vector<glm::vec3> BalloonLayout::Candidates(const glm::vec3& drawn,
                                                 const std::vector<glm::vec3>& packing) const {
  auto nearest = [&drawn](std::vector<glm::vec3> points) {
    std::stable_sort(points.begin(), points.end(), [&](const glm::vec3& a, const glm::vec3& b) {
      return glm::distance(a, drawn) < glm::distance(b, drawn);
    });
    return points;
  };
  std::vector<glm::vec3> out = nearest(packing);
  // A cube with room to spare keeps the drawn place where it can; a crowded one packs first.
  out.insert(packing.empty() ? out.begin() : out.end(), drawn);
  const std::vector<glm::vec3> fine = nearest(lattice_);
  out.insert(out.end(), fine.begin(), fine.end());
  return out;
}

float BalloonLayout::FlightRoom(const LayoutBalloon& dark, const std::vector<LayoutBalloon>& placed,
                                const std::vector<std::vector<glm::vec3>>& flights) {
  float room = std::numeric_limits<float>::infinity();
  const float radius = dark.radius * dark.scale;
  for (size_t i = 0; i < placed.size(); ++i) {
    if (placed[i].dark) continue;
    const std::vector<glm::vec3>& flight = flights[i];
    for (size_t k = 1; k < flight.size(); ++k)
      room = std::min(room, DistanceToSegment(dark.position, flight[k - 1], flight[k]) - radius);
  }
  return room;
}

size_t BalloonLayout::Spread(std::vector<LayoutBalloon>& balloons) const {
  std::vector<size_t> order(balloons.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (balloons[a].dark != balloons[b].dark) return !balloons[a].dark;
    return balloons[a].scale > balloons[b].scale;
  });
  // A balloon takes the nearest place to where it was drawn that keeps every rule. In a crowded
  // cube the rules are eased one at a time, from the least a player notices: a dark balloon
  // closer to a flight (it then takes the place farthest from every flight), touching balloons
  // and half a balloon under the band, and last a balloon that a block may hide.

  // How much of the cube the balloons fill: drawn at random, balloons jam long before a cube is
  // full, so a crowded one is packed on a grid of the smallest balloon's size.
  float filled = 0, smallestDiameter = std::numeric_limits<float>::infinity();
  for (const LayoutBalloon& b : balloons) {
    const float diameter = 2 * b.radius * b.scale;
    filled += diameter * diameter * diameter;
    smallestDiameter =
        std::min(smallestDiameter, 2 * b.radius * std::min(b.scale, rules_.minScale));
  }
  const float room = 2 * rules_.halfSize + smallestDiameter;
  const bool crowded = !balloons.empty() && filled > kCrowded * room * room * room;
  const std::vector<glm::vec3> packing =
      crowded ? PackingGrid(smallestDiameter) : std::vector<glm::vec3>();
  // Packed balloons touch their neighbours on the grid.
  const Strictness strict{crowded ? 0.0f : kGap, 0, kFlightClearance, true};
  const Strictness eased[] = {{0, 0, -1, true}, {0, 0.5f, -1, true}, {0, 0.5f, -1, false}};

  long long work = 0;
  auto spend = [&work](size_t units) {
    work += static_cast<long long>(units);
    return work <= kWorkBudget;
  };
  size_t settled = 0;
  std::vector<LayoutBalloon> placed;
  std::vector<std::vector<glm::vec3>> flights;  // of each placed balloon
  for (size_t index : order) {
    LayoutBalloon& b = balloons[index];
    const LayoutBalloon drawn = b;
    const std::vector<glm::vec3> candidates = Candidates(b.position, packing);
    if (!spend(candidates.size())) break;
    const float smallest = std::min(b.scale, rules_.minScale);
    // One trial: the balloon against every placed one (and, for a dark one, their flights) and
    // the screens.
    const size_t trialCost =
        1 + rules_.screens.size() + placed.size() * (b.dark ? kFlightPieces + 1 : 1);
    bool outOfWork = false;
    // Each rule before the size: a balloon drawn too large for the room left is made smaller
    // (within the stage's sizes) before a rule is eased.
    auto settle = [&](const Strictness& s, bool farFromFlights) {
      float scale = b.scale;
      for (int step = 0; step < kMaxSizeSteps && scale >= smallest && !outOfWork;
           ++step, scale -= 1) {
        std::optional<LayoutBalloon> best;
        float bestRoom = -std::numeric_limits<float>::infinity();
        for (const glm::vec3& at : candidates) {
          if ((outOfWork = !spend(trialCost))) break;
          LayoutBalloon trial = b;
          trial.position = at;
          trial.scale = scale;
          if (!Fits(trial, placed, flights, s)) continue;
          if (!farFromFlights) return b = trial, true;
          const float room = FlightRoom(trial, placed, flights);
          if (room > bestRoom) best = trial, bestRoom = room;
        }
        if (best) return b = *best, true;
      }
      return false;
    };
    bool found = settle(strict, false);
    for (const Strictness& s : eased)
      if (!found && !outOfWork) found = settle(s, b.dark);
    if (!found && outOfWork) {
      b = drawn;
      break;
    }
    if (!found) {
      // A cube too full for the rules: the place with the most room, at the smallest size; of
      // the places where it touches no other, one where it shows if there is one.
      b.scale = smallest;
      const float radius = b.radius * b.scale;
      auto rank = [&](const glm::vec3& at) {
        float room = std::numeric_limits<float>::infinity();
        for (const LayoutBalloon& other : placed)
          room = std::min(room, glm::distance(at, other.position) - other.radius * other.scale);
        LayoutBalloon trial = b;
        trial.position = at;
        const bool shows = !UnderBand(trial, 0.5f) && !Screened(trial);
        // Room first while it overlaps, then whether it shows, then room again.
        const bool free = room >= radius && !InScreen(trial);
        return std::tuple(free, free && shows, room);
      };
      auto best = rank(b.position);
      for (const glm::vec3& at : candidates) {
        // Out of work, the best place found so far is the one it takes.
        if (!spend(trialCost)) break;
        if (const auto r = rank(at); r > best) best = r, b.position = at;
      }
    }
    placed.push_back(b);
    flights.push_back(b.dark ? std::vector<glm::vec3>() : Flight(b));
    ++settled;
  }
  return settled;
}

}  // namespace game
