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
  if (rules_.sight) {
    const LayoutSight& sight = *rules_.sight;
    glm::vec3 flat(sight.forward.x, 0, sight.forward.z);
    if (glm::dot(flat, flat) >= 1e-8f) {
      flat = glm::normalize(flat);
      const float drop = glm::radians(sight.bandDropDegrees);
      // The band's edge seen from the eye is a plane through it; its normal points to the part
      // of the world that shows below the band.
      bandNormal_ = -kUp * std::cos(drop) - flat * std::sin(drop);
    }
    const glm::vec3 side = glm::cross(sight.forward, kUp);
    if (sight.sideSlope > 0 && glm::dot(side, side) >= 1e-8f)
      sideEdges_ = SideEdges{glm::normalize(sight.forward), glm::normalize(side), sight.sideSlope,
                             1 / std::sqrt(1 + sight.sideSlope * sight.sideSlope)};
  }
  for (const LayoutScreen& screen : rules_.screens)
    toLocal_.push_back(glm::inverse(screen.toWorld));
  const glm::vec3 extent = Extent();
  auto steps = [](float half) { return static_cast<int>(std::floor(half / kLattice + 1e-4f)); };
  const int sx = steps(extent.x), sy = steps(extent.y), sz = steps(extent.z);
  for (int x = -sx; x <= sx; ++x)
    for (int y = -sy; y <= sy; ++y)
      for (int z = -sz; z <= sz; ++z)
        lattice_.push_back(rules_.centre + glm::vec3(x, y, z) * kLattice);
  // The lattice serves every balloon: how each point stands to the screens is found once.
  latticeStanding_.reserve(lattice_.size());
  for (const glm::vec3& at : lattice_) latticeStanding_.push_back(CandidateAt(at));
}

glm::vec3 BalloonLayout::Extent() const {
  const glm::vec3 cube(rules_.halfSize);
  if (!rules_.reach) return cube;
  const glm::vec3 reach = *rules_.reach;
  // A reach that is no number keeps the cube.
  return glm::vec3(std::isfinite(reach.x) ? std::max(reach.x, cube.x) : cube.x,
                   std::isfinite(reach.y) ? std::max(reach.y, cube.y) : cube.y,
                   std::isfinite(reach.z) ? std::max(reach.z, cube.z) : cube.z);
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
  if (!bandNormal_) return false;
  const float below = glm::dot(*bandNormal_, b.position - rules_.sight->eye);
  return below < b.radius * b.scale * (1.0f - allowed);
}

bool BalloonLayout::BesideView(const LayoutBalloon& b) const {
  if (!sideEdges_) return false;
  const glm::vec3 rel = b.position - rules_.sight->eye;
  const SideEdges& edges = *sideEdges_;
  // Room between the centre and the nearer side edge's plane, which holds the camera's up.
  const float room =
      (glm::dot(rel, edges.forward) * edges.slope - std::abs(glm::dot(rel, edges.right))) *
      edges.scale;
  return room < b.radius * b.scale;
}

BalloonLayout::Seen BalloonLayout::SeenOf(const LayoutBalloon& b) const {
  Seen seen;
  if (!rules_.sight) return seen;
  const glm::vec3 to = b.position - rules_.sight->eye;
  seen.distance = glm::length(to);
  if (!(seen.distance > 0)) return seen;
  seen.direction = to / seen.distance;
  seen.angle = std::asin(std::min(b.radius * b.scale / seen.distance, 1.0f));
  seen.cosWide = std::cos(seen.angle + kScreenGap);
  seen.sinWide = std::sin(seen.angle + kScreenGap);
  return seen;
}

// The outlines as circles of angles around each centre's direction, which is near enough for
// balloons a few degrees across.
float BalloonLayout::Lens(float apart, float fartherAngle, float nearerAngle) {
  const float f = fartherAngle, n = nearerAngle, d = apart;
  if (d >= f + n) return 0;
  if (!(f > 0)) return 1;
  constexpr float kPi = 3.14159265f;
  float lens;
  if (d <= std::abs(f - n)) {
    lens = kPi * std::min(f, n) * std::min(f, n);
  } else {
    auto cosine = [](float v) { return std::clamp(v, -1.0f, 1.0f); };
    lens = f * f * std::acos(cosine((d * d + f * f - n * n) / (2 * d * f))) +
           n * n * std::acos(cosine((d * d + n * n - f * f) / (2 * d * n))) -
           0.5f * std::sqrt(std::max((-d + f + n) * (d + f - n) * (d - f + n) * (d + f + n), 0.0f));
  }
  return std::clamp(lens / (kPi * f * f), 0.0f, 1.0f);
}

float BalloonLayout::Covered(const LayoutBalloon& a, const LayoutBalloon& b, float gap) const {
  if (!rules_.sight) return 0;
  const Seen sa = SeenOf(a), sb = SeenOf(b);
  if (!(sa.distance > 0) || !(sb.distance > 0)) return 1;
  const float apart = std::acos(std::clamp(glm::dot(sa.direction, sb.direction), -1.0f, 1.0f));
  const float ra = sa.angle + 0.5f * gap, rb = sb.angle + 0.5f * gap;
  return sa.distance > sb.distance ? Lens(apart, ra, rb) : Lens(apart, rb, ra);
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
  return ScreenedAt(b.position);
}

bool BalloonLayout::ScreenedAt(const glm::vec3& at) const {
  if (!rules_.sight) return false;
  for (size_t i = 0; i < rules_.screens.size(); ++i) {
    const glm::mat4& toLocal = toLocal_[i];
    const glm::vec3 eye(toLocal * glm::vec4(rules_.sight->eye, 1));
    const glm::vec3 centre(toLocal * glm::vec4(at, 1));
    if (SegmentMeetsBox(eye, centre, rules_.screens[i].half)) return true;
  }
  return false;
}

bool BalloonLayout::InScreen(const LayoutBalloon& b) const {
  return ScreenRoomAt(b.position) < b.radius * b.scale;
}

float BalloonLayout::ScreenRoomAt(const glm::vec3& at) const {
  float room = std::numeric_limits<float>::infinity();
  for (size_t i = 0; i < rules_.screens.size(); ++i) {
    const LayoutScreen& screen = rules_.screens[i];
    // The box's nearest point, found in its own space and measured in the world's.
    const glm::vec3 local(toLocal_[i] * glm::vec4(at, 1));
    const glm::vec3 nearest = glm::clamp(local, -screen.half, screen.half);
    const glm::vec3 world(screen.toWorld * glm::vec4(nearest, 1));
    room = std::min(room, glm::distance(world, at));
  }
  return room;
}

BalloonLayout::Candidate BalloonLayout::CandidateAt(const glm::vec3& at) const {
  return Candidate{at, ScreenRoomAt(at), ScreenedAt(at)};
}

size_t BalloonLayout::Grade(const LayoutBalloon& b, const Candidate& where, const Placed& placed,
                            const std::vector<Strictness>& levels, float& hides) const {
  float own = 0;
  hides = 0;
  const size_t none = levels.size();
  // What no level allows.
  if (BesideView(b) || where.screenRoom < b.radius * b.scale) return none;
  const float r = b.radius * b.scale;
  float room = std::numeric_limits<float>::infinity();
  for (const LayoutBalloon& other : placed.balloons)
    room =
        std::min(room, glm::distance(b.position, other.position) - r - other.radius * other.scale);
  if (room < 0) return none;
  // Which placed balloons its outline meets: with the room kept between outlines, and the part
  // covered (of it, or of a farther one, which is then noted).
  bool touches = false;
  std::vector<std::pair<size_t, float>> covers;  // farther placed balloons, and the part of each
  if (rules_.sight) {
    const Seen seen = SeenOf(b);
    const float cosOwn = std::cos(seen.angle), sinOwn = std::sin(seen.angle);
    for (size_t i = 0; i < placed.seen.size(); ++i) {
      const Seen& other = placed.seen[i];
      const float cosApart = glm::dot(seen.direction, other.direction);
      // Farther apart than the two angles and the room between them.
      if (cosApart <= cosOwn * other.cosWide - sinOwn * other.sinWide) continue;
      touches = true;
      const float apart = std::acos(std::clamp(cosApart, -1.0f, 1.0f));
      if (seen.distance < other.distance) {
        if (const float c = Lens(apart, other.angle, seen.angle); c > 0) covers.emplace_back(i, c);
      } else {
        own += Lens(apart, seen.angle, other.angle);
      }
    }
  }
  // What a bomb or dark balloon loses counts double: it is the one the player must read.
  hides = own * (b.marked ? 2.0f : 1.0f);
  for (const auto& [i, part] : covers) hides += part * (placed.balloons[i].marked ? 2.0f : 1.0f);
  // Whether it stands near a flight, by clearance asked (each level asks one of two).
  std::vector<std::pair<float, bool>> nearFlight;
  for (size_t level = 0; level < levels.size(); ++level) {
    const Strictness& s = levels[level];
    if (room < s.gap || UnderBand(b, s.bandAllowance)) continue;
    if (s.inView && where.screened) continue;
    if (rules_.sight && s.hidden == 0 && touches) continue;
    if (rules_.sight && s.hidden > 0) {
      auto allowed = [&s](const LayoutBalloon& x) { return x.marked ? s.hiddenMarked : s.hidden; };
      if (own > allowed(b) + 1e-6f) continue;
      const bool spoils = std::any_of(covers.begin(), covers.end(), [&](const auto& cover) {
        return placed.hidden[cover.first] + cover.second >
               allowed(placed.balloons[cover.first]) + 1e-6f;
      });
      if (spoils) continue;
    }
    if (b.dark && s.flightClearance >= 0) {
      auto known = std::find_if(nearFlight.begin(), nearFlight.end(),
                                [&s](const auto& n) { return n.first == s.flightClearance; });
      if (known == nearFlight.end()) {
        bool near = false;
        for (size_t i = 0; i < placed.balloons.size() && !near; ++i)
          near = !placed.balloons[i].dark && Near(b, placed.flights[i], s.flightClearance);
        known = nearFlight.insert(nearFlight.end(), {s.flightClearance, near});
      }
      if (known->second) continue;
    }
    return level;
  }
  return none;
}

std::vector<BalloonLayout::Candidate> BalloonLayout::Candidates(
    const glm::vec3& drawn, const std::vector<glm::vec3>& packing) const {
  auto nearest = [&drawn](const std::vector<glm::vec3>& points) {
    std::vector<std::pair<float, size_t>> keyed(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      const glm::vec3 d = points[i] - drawn;
      keyed[i] = {glm::dot(d, d), i};
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<size_t> order(keyed.size());
    for (size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].second;
    return order;
  };
  std::vector<Candidate> out;
  out.reserve(packing.size() + 1 + lattice_.size());
  for (size_t i : nearest(packing)) out.push_back(CandidateAt(packing[i]));
  // A cube with room to spare keeps the drawn place where it can; a crowded one packs first.
  out.insert(packing.empty() ? out.begin() : out.end(), CandidateAt(drawn));
  for (size_t i : nearest(lattice_)) out.push_back(latticeStanding_[i]);
  return out;
}

float BalloonLayout::FlightRoom(const LayoutBalloon& dark, const std::vector<LayoutBalloon>& placed,
                                const std::vector<std::vector<glm::vec3>>& flights, float floor) {
  float room = std::numeric_limits<float>::infinity();
  const float radius = dark.radius * dark.scale;
  for (size_t i = 0; i < placed.size(); ++i) {
    if (placed[i].dark) continue;
    const std::vector<glm::vec3>& flight = flights[i];
    for (size_t k = 1; k < flight.size(); ++k) {
      room = std::min(room, DistanceToSegment(dark.position, flight[k - 1], flight[k]) - radius);
      if (room <= floor) return room;
    }
  }
  return room;
}

size_t BalloonLayout::Spread(std::vector<LayoutBalloon>& balloons) const {
  std::vector<size_t> order(balloons.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (balloons[a].dark != balloons[b].dark) return !balloons[a].dark;
    if (balloons[a].scale != balloons[b].scale) return balloons[a].scale > balloons[b].scale;
    // A bomb takes its place before the basic balloons of its size: it is the one to read.
    return balloons[a].marked && !balloons[b].marked;
  });
  // A balloon takes the nearest place to where it was drawn that keeps every rule. In a crowded
  // cube the rules are eased one at a time, from the least a player notices: a little of a
  // balloon behind a nearer one, a dark balloon closer to a flight (it then takes the place
  // farthest from every flight), touching balloons, more of a balloon hidden, half a balloon
  // under the band, any part hidden, and last a balloon that a block may hide. The cube's
  // surroundings up to the reach are tried at each step, nearest first.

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
  // Seen by a camera, a grid's rows stand behind one another: packing is for a layout without
  // a sight, which only keeps balloons apart.
  const bool crowded = !balloons.empty() && filled > kCrowded * room * room * room && !rules_.sight;
  const std::vector<glm::vec3> packing =
      crowded ? PackingGrid(smallestDiameter) : std::vector<glm::vec3>();
  // Packed balloons touch their neighbours on the grid. The levels the rules are eased through,
  // strictest first.
  const std::vector<Strictness> levels = {
      {crowded ? 0.0f : kGap, 0, kFlightClearance, true, 0, 0},
      {kGap, 0, kFlightClearance, true, kHiddenFirst, kHiddenMarkedFirst},
      {kGap, 0, kFlightClearanceLeast, true, kHiddenFirst, kHiddenMarkedFirst},
      {0, 0, kFlightClearanceLeast, true, kHiddenLast, kHiddenMarkedLast},
      {0, 0, -1, true, kHiddenFirst, kHiddenMarkedFirst},
      {0, 0, -1, true, kHiddenLast, kHiddenMarkedLast},
      {0, 0.5f, -1, true, kHiddenLast, kHiddenMarkedLast},
      {0, 0.5f, -1, true, -1, -1},
      {0, 0.5f, -1, false, -1, -1}};
  // The levels before this one keep a balloon readable: each is tried at the drawn size before
  // the balloon is made smaller (within the stage's sizes); the later ones only once every size
  // has been tried under them.
  constexpr size_t kReadableLevels = 7;

  long long work = 0;
  auto spend = [&work](size_t units) {
    work += static_cast<long long>(units);
    return work <= kWorkBudget;
  };
  size_t settled = 0;
  Placed placed;
  for (size_t index : order) {
    LayoutBalloon& b = balloons[index];
    const LayoutBalloon drawn = b;
    const std::vector<Candidate> candidates = Candidates(b.position, packing);
    if (!spend(candidates.size())) break;
    const float smallest = std::min(b.scale, rules_.minScale);
    // One trial: the balloon against every placed one (and, for a dark one, their flights) and
    // the screens.
    const size_t trialCost =
        1 + rules_.screens.size() + placed.balloons.size() * (b.dark ? kFlightPieces + 2 : 2);
    bool outOfWork = false;
    // The candidates at one size, graded once, nearest first up to the first that keeps every
    // rule; a size's grades serve every level.
    struct Graded {
      size_t level;
      float hides;  // the part of it covered, and of the balloons it covers, a bomb's doubly
    };
    std::vector<std::pair<float, std::vector<Graded>>> bySize;
    auto grades = [&](float scale) -> const std::vector<Graded>* {
      for (const auto& [at, graded] : bySize)
        if (at == scale) return &graded;
      std::vector<Graded> graded;
      graded.reserve(candidates.size());
      for (const Candidate& at : candidates) {
        if ((outOfWork = !spend(trialCost))) return nullptr;
        LayoutBalloon trial = b;
        trial.position = at.position;
        trial.scale = scale;
        Graded g{};
        g.level = Grade(trial, at, placed, levels, g.hides);
        graded.push_back(g);
        // The nearest place that keeps every rule is the one taken: the rest need no grade.
        if (g.level == 0) break;
      }
      bySize.emplace_back(scale, std::move(graded));
      return &bySize.back().second;
    };
    // The place at `scale` that meets `level` (at best): the nearest; a dark balloon whose
    // flights rule is eased takes the one farthest from every flight; where any part may be
    // hidden, the one hidden least.
    auto take = [&](float scale, size_t level) {
      const std::vector<Graded>* graded = grades(scale);
      if (!graded) return false;
      const Strictness& s = levels[level];
      std::optional<size_t> best;
      float bestScore = -std::numeric_limits<float>::infinity();
      for (size_t k = 0; k < graded->size(); ++k) {
        if ((*graded)[k].level > level) continue;
        float score = 0;
        if (s.hidden < 0) {
          score = -(*graded)[k].hides;
        } else if (b.dark && s.flightClearance < 0) {
          LayoutBalloon trial = b;
          trial.position = candidates[k].position;
          trial.scale = scale;
          // A place with less room than the best one found is dropped as soon as that shows.
          if (best && !(FlightRoom(trial, placed.balloons, placed.flights, bestScore) > bestScore))
            continue;
          score = FlightRoom(trial, placed.balloons, placed.flights);
        } else {
          best = k;
          break;
        }
        if (!best || score > bestScore) best = k, bestScore = score;
      }
      if (!best) return false;
      b.position = candidates[*best].position;
      b.scale = scale;
      return true;
    };
    auto bestLevel = [&](float scale) {
      const std::vector<Graded>* graded = grades(scale);
      size_t least = levels.size();
      if (graded)
        for (const Graded& g : *graded) least = std::min(least, g.level);
      return least;
    };
    bool found = false;
    float scale = b.scale;
    for (int step = 0; step < kMaxSizeSteps && scale >= smallest && !found && !outOfWork;
         ++step, scale -= 1)
      if (const size_t level = bestLevel(scale); level < kReadableLevels && !outOfWork)
        found = take(scale, level);
    for (size_t level = kReadableLevels; level < levels.size() && !found && !outOfWork; ++level) {
      scale = b.scale;
      for (int step = 0; step < kMaxSizeSteps && scale >= smallest && !found && !outOfWork;
           ++step, scale -= 1)
        if (bestLevel(scale) <= level && !outOfWork) found = take(scale, level);
    }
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
        for (const LayoutBalloon& other : placed.balloons)
          room = std::min(room, glm::distance(at, other.position) - other.radius * other.scale);
        LayoutBalloon trial = b;
        trial.position = at;
        const bool shows = !UnderBand(trial, 0.5f) && !Screened(trial) && !BesideView(trial);
        // Room first while it overlaps, then whether it shows, then room again.
        const bool free = room >= radius && !InScreen(trial);
        return std::tuple(free, free && shows, room);
      };
      auto best = rank(b.position);
      for (const Candidate& at : candidates) {
        // Out of work, the best place found so far is the one it takes.
        if (!spend(trialCost)) break;
        if (const auto r = rank(at.position); r > best) best = r, b.position = at.position;
      }
    }
    const Seen seen = SeenOf(b);
    float own = 0;
    for (size_t i = 0; i < placed.balloons.size() && rules_.sight; ++i) {
      const float covered = Covered(b, placed.balloons[i]);
      if (seen.distance < placed.seen[i].distance) {
        placed.hidden[i] += covered;
      } else {
        own += covered;
      }
    }
    placed.balloons.push_back(b);
    placed.flights.push_back(b.dark ? std::vector<glm::vec3>() : Flight(b));
    placed.seen.push_back(seen);
    placed.hidden.push_back(own);
    ++settled;
  }
  return settled;
}

}  // namespace game
