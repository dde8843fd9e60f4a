// The aim rule: how a finger's release becomes the point a dart is thrown at. The touch front
// (UserInputHandler and Aim) throws by it and the autoplay bot plans its releases by solving it,
// so whatever changes here changes both at once: the bot plays the game's rule, never a copy.
//
// A release at a screen point after a stroke aims at
//   (v.x, 0, v.z) + stroke × SwipeDelta,   v = the world point under the release, ScreenDelta
//                                              in front of the camera along its view,
// with the release taken AboveFinger above the finger: nothing for a finger just down, so that a
// tap or a quick flick throws at what it touches, rising to AimAboveFinger (a share of the
// screen's width) for a finger held on, so that what the held dart would hit, and the mark that
// shows it, is never under the fingertip while the player aims; and where the stroke is the
// flattened path of the finger's point kHeldDepth in front of the camera (the throw gauge follows
// it). The held dart floats at that depth too, a little above the finger on screen so that the
// finger never hides it. The ray from the camera through that point then picks the balloon or
// obstacle in the line of sight (CastAimRay).
//
// Pure functions of their arguments: no scene state is read beyond the camera and, for the ray,
// the physics world.
#pragma once

#include <glm/glm.hpp>
#include <optional>

namespace engine {
class Camera;
class PhysicsWorld;
struct RaycastHit;
}  // namespace engine

namespace game {

class GameSettings;

class AimRule {
 public:
  // How far in front of the camera (along its view) the held dart floats under the finger.
  static constexpr float kHeldDepth = 3.0f;
  // The aim ray's reach, in world units; it stops on balloons and obstacles only.
  static constexpr float kRayLength = 30.0f;

  // How far above the finger the held dart sits, as a fraction of the screen's width (so the
  // same on a phone of any pixel density): just clear of a fingertip, and no further, so that a
  // player who lines the dart up on a balloon lets go close to it.
  static constexpr float kHeldAboveFinger = 0.21f;

  // Where the throw gauge is under a finger at `screen` pixels.
  static glm::vec3 HeldPoint(const engine::Camera& camera, glm::vec2 screen);
  // Where the held dart is for a finger at `screen` pixels: kHeldAboveFinger above it on screen.
  static glm::vec3 HeldDartPoint(const engine::Camera& camera, glm::vec2 screen);
  // The stroke a release throws along, from the oldest point of the recent path to the latest:
  // horizontal, so that only its direction and length on the playfield count.
  static glm::vec3 Stroke(const glm::vec3& oldest, const glm::vec3& latest);
  // How far above a finger that has been down `heldSeconds` the aim is taken, as a share of the
  // screen's width: none for the first AimRiseDelay seconds, then rising smoothly over
  // AimRiseSeconds to AimAboveFinger, where it stays.
  static float AboveFinger(const GameSettings& settings, double heldSeconds);
  // The screen point a finger at `screen`, down for `heldSeconds`, aims from: AboveFinger above it.
  static glm::vec2 AimedScreenPoint(const engine::Camera& camera, glm::vec2 screen,
                                    const GameSettings& settings, double heldSeconds);
  // The playfield point a release at `screen` starts from: the world point ScreenDelta in front
  // of the camera under AimedScreenPoint, dropped onto y = 0.
  static glm::vec3 ReleasePoint(const engine::Camera& camera, glm::vec2 screen,
                                const GameSettings& settings, double heldSeconds);
  // The aim `stroke` (scaled by SwipeDelta) away from `from`.
  static glm::vec3 Swiped(const glm::vec3& from, const glm::vec3& stroke,
                          const GameSettings& settings);
  // The whole rule: the ground point a release at `screen` after `stroke`, of a finger down for
  // `heldSeconds`, aims at. The input handler takes the same two steps (ReleasePoint, then
  // Aim::MoveAim through Swiped).
  static glm::vec3 AimPoint(const engine::Camera& camera, glm::vec2 screen, const glm::vec3& stroke,
                            const GameSettings& settings, double heldSeconds);
  // The first balloon or obstacle on the ray from `eye` through `aim`, within kRayLength.
  static std::optional<engine::RaycastHit> CastAimRay(engine::PhysicsWorld& physics,
                                                      const glm::vec3& eye, const glm::vec3& aim);
};

}  // namespace game
