// Spreads the balloons of a generated stage through their spawn cube: no two overlap, none sits
// under the interface's top band or beside the view, none hides much of another from the camera,
// and no dark balloon stands in the line of sight of a balloon that has to be burst. The balloons
// arrive where the generator drew them and each moves to the nearest place that keeps those
// rules, so a layout still looks scattered at random; where the cube cannot hold them apart on
// the screen, they move out into a wider box around it (its reach). The result depends only on
// what was drawn, never on a random generator of its own.
#pragma once

#include <glm/glm.hpp>
#include <limits>
#include <optional>
#include <vector>

namespace game {

struct LayoutBalloon {
  glm::vec3 position{0};  // drawn, then moved
  float scale = 1;        // drawn; lowered a step at a time only where the drawn size finds no room
  float radius = 0.5f;    // of the collider at scale 1
  bool dark = false;
  // A bomb or a dark balloon: the player must see what it is, so less of it may be hidden.
  bool marked = false;
};

// What the player sees from: the camera's rest position, and the sight line below the
// horizontal along which the top band's lower edge runs on the widest phone screen. A balloon
// above that line is (partly) under the progress bar or the corner buttons.
struct LayoutSight {
  glm::vec3 eye{0};
  glm::vec3 forward{0, 0, 1};  // the way the camera faces, along the ground
  float bandDropDegrees = 0;
  float floorHeight = 0;  // where a dart that passes a balloon comes down
  // How far in front of the eye a dart is held, on the line of sight under the finger.
  float heldDistance = 3;
  // Tangent of the half-angle the widest phone screen sees beside the view's middle; a balloon
  // stays wholly inside it. 0 keeps no side edges.
  float sideSlope = 0;
};

// An obstacle a stage may get, as a box: a balloon whose centre it would hide from the camera
// could not be seen, nor reached by a dart thrown at it, and one inside it would be pushed out
// into its neighbours.
struct LayoutScreen {
  glm::mat4 toWorld{1};  // from the box's own space, where it spans -half..half
  glm::vec3 half{0.5f};
};

struct LayoutRules {
  glm::vec3 centre{0};    // of the cube the balloons are drawn in
  float halfSize = 1.5f;  // the cube's half edge
  // Half extents of the box around the same centre that balloon centres may move out into when
  // the cube cannot hold them apart on the screen; never smaller than the cube. None: the cube.
  std::optional<glm::vec3> reach;
  float minScale = 1;  // the smallest scale a balloon may be lowered to
  std::optional<LayoutSight> sight;
  std::vector<LayoutScreen> screens;  // looked past from the sight's eye
};

class BalloonLayout {
 public:
  // Room kept between two balloons' surfaces, world units.
  static constexpr float kGap = 0.05f;
  // A dark balloon keeps this much room (beyond its radius) from the flight of a dart thrown
  // straight at any balloon to burst, so that such a throw does not have to pass it; where the
  // cube is too crowded for that, it takes the place farthest from every flight.
  static constexpr float kFlightClearance = 0.8f;
  // Before it may stand in a flight, a dark balloon keeps at least this much room from them all
  // (more than a dart's own radius), a little more of it hidden if need be.
  static constexpr float kFlightClearanceLeast = 0.2f;
  // Spacing of the places tried when the drawn one breaks a rule.
  static constexpr float kLattice = 0.25f;
  // Straight pieces a dart's flight is followed in.
  static constexpr int kFlightPieces = 16;
  // Balloons filling more than this part of the room their cube gives are packed on a grid.
  static constexpr float kCrowded = 0.25f;
  // The packing grid's points along one edge of the cube, at most: balloons of no size would
  // otherwise ask for a grid without end.
  static constexpr int kMaxGridSide = 24;
  // Angle, radians, kept between two balloons' outlines seen from the eye.
  static constexpr float kScreenGap = 0.004f;
  // The part of a balloon that nearer ones may cover when the rules are eased, in two steps: a
  // bomb or dark balloon a smaller part than a basic one.
  static constexpr float kHiddenFirst = 0.12f;
  static constexpr float kHiddenMarkedFirst = 0.06f;
  static constexpr float kHiddenLast = 0.4f;
  static constexpr float kHiddenMarkedLast = 0.2f;
  // The sizes a balloon is tried at, from its drawn scale down a step at a time, at most.
  static constexpr int kMaxSizeSteps = 8;
  // The work a layout may do in all, counted in tests of a balloon against one balloon or one
  // piece of a flight. The designed curves take under a fiftieth of it; input beyond what
  // the game plays (thousands of balloons, sizes no step brings down) stops there: the balloons
  // not settled by then keep the place and size they were drawn with.
  static constexpr long long kWorkBudget = 500'000'000;

  explicit BalloonLayout(LayoutRules rules);

  // Moves (and where nothing else fits, shrinks) `balloons` in place. The larger balloons and
  // those to burst are settled first, dark ones last, each in the order given among its kind.
  // Ends within kWorkBudget whatever it is given; returns how many balloons it settled (all of
  // them unless the budget ran out).
  size_t Spread(std::vector<LayoutBalloon>& balloons) const;

  // Whether `b`, at its scale, is under the top band by more than `allowed` of its radius.
  bool UnderBand(const LayoutBalloon& b, float allowed = 0) const;
  // Whether `b` reaches beside the view (past the sight's side edges).
  bool BesideView(const LayoutBalloon& b) const;
  // The part of the farther of `a` and `b`, seen from the eye, that the nearer one covers
  // (0 without a sight); `gap` widens each outline by that angle.
  float Covered(const LayoutBalloon& a, const LayoutBalloon& b, float gap = 0) const;
  // Whether one of the screens stands between the eye and `b`'s centre.
  bool Screened(const LayoutBalloon& b) const;
  // Whether `b` reaches into one of the screens.
  bool InScreen(const LayoutBalloon& b) const;
  // Whether the dark balloon `dark` stands within `clearance` (beyond its radius) of the flight
  // of a dart thrown straight at `other`: let go level where the finger holds it over `other`,
  // through `other` and on down to the floor.
  bool Shields(const LayoutBalloon& dark, const LayoutBalloon& other,
               float clearance = kFlightClearance) const;

 private:
  struct Strictness {
    float gap;
    float bandAllowance;    // part of the radius that may reach under the band
    float flightClearance;  // below 0: dark balloons may stand in a flight
    bool inView;            // not behind a screen
    float hidden;           // part of a basic balloon nearer ones may cover; below 0: any
    float hiddenMarked;     // the same for a bomb or dark balloon
  };
  // A balloon as the eye sees it: the way to its centre, how far, and its outline's angle.
  struct Seen {
    glm::vec3 direction{0, 0, 1};
    float distance = 0;
    float angle = 0;  // radians from the centre's direction to the outline
    // Of the angle widened by the room kept between outlines, for a quick test of two.
    float cosWide = 1, sinWide = 0;
  };
  Seen SeenOf(const LayoutBalloon& b) const;
  // The part of the farther balloon's outline that the nearer one covers, their centres
  // `apart` radians.
  static float Lens(float apart, float fartherAngle, float nearerAngle);
  // The placed balloons, with what the layout keeps of each.
  struct Placed {
    std::vector<LayoutBalloon> balloons;
    std::vector<std::vector<glm::vec3>> flights;  // of each balloon to burst, from the hand
    std::vector<Seen> seen;
    std::vector<float> hidden;  // the part of each that nearer balloons cover
  };
  // The first of `levels` whose rules `b` keeps among the placed balloons (levels.size() when
  // none does), and `hides`: the part of it that placed balloons would cover and the parts of
  // them it would cover, those of bombs and dark balloons counted double.
  // A place a balloon may take, with how it stands to the screens.
  struct Candidate {
    glm::vec3 position{0};
    float screenRoom = 0;   // to the nearest screen
    bool screened = false;  // a screen stands between it and the eye
  };
  Candidate CandidateAt(const glm::vec3& at) const;
  float ScreenRoomAt(const glm::vec3& at) const;
  bool ScreenedAt(const glm::vec3& at) const;
  size_t Grade(const LayoutBalloon& b, const Candidate& where, const Placed& placed,
               const std::vector<Strictness>& levels, float& hides) const;
  // The flight of a dart thrown straight at `target`, as points from the hand to the floor
  // (none without a sight).
  std::vector<glm::vec3> Flight(const LayoutBalloon& target) const;
  static bool Near(const LayoutBalloon& dark, const std::vector<glm::vec3>& flight,
                   float clearance);
  // The least room between `dark`'s surface and the flights of the placed balloons to burst.
  // Stops as soon as it is down to `floor`.
  static float FlightRoom(const LayoutBalloon& dark, const std::vector<LayoutBalloon>& placed,
                          const std::vector<std::vector<glm::vec3>>& flights,
                          float floor = -std::numeric_limits<float>::infinity());
  // The drawn place and the packing grid's points, nearest first (the grid first when there is
  // one), then the lattice's.
  std::vector<Candidate> Candidates(const glm::vec3& drawn,
                                    const std::vector<glm::vec3>& packing) const;
  // The box balloon centres stay in: the reach, or the cube.
  glm::vec3 Extent() const;
  // Points `spacing` apart filling the cube.
  std::vector<glm::vec3> PackingGrid(float spacing) const;

  LayoutRules rules_;
  std::optional<glm::vec3> bandNormal_;  // of the top band's edge plane, toward what shows
  struct SideEdges {
    glm::vec3 forward, right;
    float slope, scale;  // scale: 1 / the slope's hypotenuse
  };
  std::optional<SideEdges> sideEdges_;
  std::vector<glm::mat4> toLocal_;  // of each screen
  std::vector<glm::vec3> lattice_;
  std::vector<Candidate> latticeStanding_;  // of each lattice point
};

}  // namespace game
