#include "app/Autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <string>

#include "app/GameApp.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/SegmentBox.h"
#include "engine/di/Container.h"
#include "engine/input/TouchInput.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"
#include "game/compose/OutsideServices.h"
#include "game/core/GameSettings.h"
#include "game/darts/AimRule.h"
#include "game/darts/Dart.h"
#include "game/darts/LineThrowGauge.h"
#include "game/feedback/MainCam.h"
#include "game/hub/GameManager.h"
#include "game/stages/Stage.h"
#include "game/ui/ResultUI.h"
#include "game/world/Layers.h"
#include "game/world/NonTarget.h"
#include "game/world/PlayEvents.h"
#include "game/world/Target.h"
#include "platform/ads/AdOverlayView.h"
#include "platform/ads/DesktopAdSdk.h"

namespace app {

namespace {

using game::GameStates;
using game::SubGameStates;

// Human-like timing, in game seconds unless said otherwise.
constexpr double kFirstTouchDelay = 0.6;  // from the lobby appearing to the first touch
constexpr double kReactionMin = 0.25;     // from a release to the next touch, at least
constexpr double kReactionSpread = 0.35;  // and up to this much more
constexpr double kFlightWait = 3.0;       // the longest wait for a thrown dart to land
constexpr double kPressDelay = 0.8;       // from a button appearing to the press
constexpr double kPressRepeat = 1.0;      // a press that led nowhere is repeated after this
constexpr int kPressFrames = 2;           // a tap's length, frames
constexpr int kMinDragFrames = 6;         // a drag's length, frames: within the gauge trail's
constexpr int kMaxDragFrames = 10;        // lifetime, so that the whole stroke counts
constexpr double kLookAgain = 1.0;        // after finding nothing to throw at

// Aiming.
constexpr float kScreenMargin = 12.0f;    // pixels kept clear of the screen's edges
constexpr float kDarkClearance = 0.7f;    // world units between a dart's path and a dark balloon
constexpr float kBurstMargin = 0.7f;      // an arc counts when it passes this deep into a balloon
constexpr int kArcSegments = 24;          // straight pieces an arc is checked in
constexpr int kSearchRings = 6;           // aim points tried around the arc's landing, per side
constexpr float kSearchStep = 0.25f;      // world units between them
constexpr int kTargetsPerPlan = 4;        // balloons looked at before throwing at the first
constexpr double kTrackSeconds = 0.5;     // how far back a balloon's movement is remembered
constexpr float kMaxAcceleration = 6.0f;  // what a balloon's turn is trusted up to
// Solving the aim rule for a release: how close (world units) counts as there, and how many
// steps it may take. The rule today is affine in the screen point, which two steps settle.
constexpr float kSolveTolerance = 1e-4f;
constexpr int kSolveSteps = 8;

const char* ResultWord(bool cleared) {
  return cleared ? "cleared" : "failed";
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", seconds);
  return text;
}

float RadiusOf(const game::Target& target) {
  const glm::vec3 scale = target.GetObject().GetWorldScale();
  float radius = 0.5f;
  if (const auto* sphere = dynamic_cast<const engine::SphereCollider*>(target._collider.Get()))
    radius = sphere->GetRadius();
  return radius * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
}

template <class T>
T* FindInScene(const engine::Scene& scene) {
  for (engine::Object* root : scene.GetRoots()) {
    std::vector<T*> found;
    root->GetComponentsInChildren(found);
    if (!found.empty()) return found.front();
  }
  return nullptr;
}

// Solves f(s) = goal for a map of screen points to horizontal world points (the aim rule, with
// whatever else is held fixed) by Newton steps from `start`, each with the Jacobian of one-pixel
// differences. It asks nothing of f but smoothness, so any aim rule can be solved: an affine one
// is settled by the first step, and the second washes out rounding; a curved one takes more.
// Nothing when no screen point reaches the goal within the steps.
template <class F>
std::optional<glm::vec2> SolveForScreen(F f, glm::vec2 goal, glm::vec2 start) {
  glm::vec2 s = start;
  for (int i = 0; i < kSolveSteps; ++i) {
    const glm::vec2 at = f(s);
    if (i >= 2 && glm::length(goal - at) <= kSolveTolerance) break;
    const glm::vec2 dx = f(s + glm::vec2(1, 0)) - at;
    const glm::vec2 dy = f(s + glm::vec2(0, 1)) - at;
    const glm::mat2 jacobian(dx, dy);
    if (std::abs(glm::determinant(jacobian)) < 1e-12f) return std::nullopt;
    s += glm::inverse(jacobian) * (goal - at);
    if (!std::isfinite(s.x) || !std::isfinite(s.y)) return std::nullopt;
  }
  if (glm::length(goal - f(s)) > kSolveTolerance) return std::nullopt;
  return s;
}

glm::vec2 Flat(const glm::vec3& v) {
  return {v.x, v.z};
}

}  // namespace

Autoplay::Autoplay(GameApp& game, AutoplayConfig config, std::ostream& out)
    : scene_(game.GetScene()),
      gameManager_(game.GetGameManager()),
      settings_(game.GetContainer().Resolve<game::GameSettings>()),
      mainCam_(game.GetContainer().Resolve<game::MainCam>()),
      touches_(engine::TouchInput::Of(game.GetScene())),
      ads_(game.GetOutsideServices().Ads()),
      adView_(game.GetOutsideServices().AdView()),
      config_(config),
      out_(out),
      random_(config.seed) {
  subscriptions_.push_back(
      gameManager_.gameStateSubject.Subscribe([this](GameStates s) { OnGameState(s); }));
  subscriptions_.push_back(
      gameManager_.subGameStateSubject.Subscribe([this](SubGameStates s) { OnSubState(s); }));
  game::PlayEvents& events = game::PlayEvents::Of(scene_);
  subscriptions_.push_back(events.thrown.Subscribe([this](engine::Unit) {
    if (playing_) ++darts_;
  }));
  subscriptions_.push_back(events.burst.Subscribe([this](game::BalloonTypes type) {
    lastBurstAt_ = Now();
    if (type == game::BalloonTypes::Dark) dark_ = true;
  }));
}

Autoplay::~Autoplay() = default;

double Autoplay::Now() const {
  return scene_.Time().time;
}
uint64_t Autoplay::Frame() const {
  return scene_.Time().frame;
}

float Autoplay::Gaussian() {
  const float u1 = std::max(random_.Value(), 1e-7f);
  const float u2 = random_.Value();
  return std::sqrt(-2.0f * std::log(u1)) * std::cos(6.2831853f * u2);
}

void Autoplay::OnGameState(GameStates state) {
  if (state == GameStates::Lobby) nextActionAt_ = Now() + kFirstTouchDelay;
  if (state != GameStates::Result) {
    resultShownAt_ = -1;
    return;
  }
  resultShownAt_ = Now();
  buttonSeenAt_ = -1;
  lastPressAt_ = -1;
  if (playing_) OnResult(gameManager_.SubGameState() == SubGameStates::InGame_Success);
}

void Autoplay::OnSubState(SubGameStates state) {
  if (state != SubGameStates::InGame_Play || playing_) return;
  // The first play of a stage: its second sub-stage continues the same result.
  playing_ = true;
  stage_ = gameManager_.CurrentStage();
  darts_ = 0;
  dark_ = false;
  gaveUp_ = false;
  startedAt_ = Now();
  progressAt_ = Now();
  lastBurstAt_ = Now();
}

void Autoplay::OnResult(bool cleared) {
  playing_ = false;
  progressAt_ = Now();
  AutoplayResult result{stage_, cleared, darts_, Now() - startedAt_, dark_, gaveUp_ && !cleared};
  results_.push_back(result);
  out_ << "stage " << result.stage << ' ' << ResultWord(cleared) << " darts " << result.darts
       << " time " << Seconds(result.seconds) << (result.dark && !cleared ? " dark" : "") << '\n';
  out_.flush();
  if (config_.stages > 0 && static_cast<int>(results_.size()) >= config_.stages) Stop(false);
}

void Autoplay::Stop(bool stuck) {
  if (done_) return;
  done_ = true;
  stuck_ = stuck;
  WriteSummary();
}

void Autoplay::WriteSummary() {
  if (summaryWritten_) return;
  summaryWritten_ = true;
  int cleared = 0, darts = 0;
  for (const AutoplayResult& r : results_) {
    cleared += r.cleared ? 1 : 0;
    darts += r.darts;
  }
  out_ << "summary results " << results_.size() << " cleared " << cleared << " failed "
       << (static_cast<int>(results_.size()) - cleared) << " darts " << darts << " time "
       << Seconds(Now()) << '\n';
  out_.flush();
}

bool Autoplay::Step() {
  if (done_) return false;
  if (Now() - progressAt_ > config_.stuckSeconds) {
    out_ << "stage " << gameManager_.CurrentStage() << " stuck darts " << darts_ << " time "
         << Seconds(Now() - progressAt_) << '\n';
    Stop(true);
    return false;
  }
  TrackTargets();
  if (releaseFrame_ && Frame() >= *releaseFrame_) Release();
  PushDue();
  if (fingerDown_ || !planned_.empty() || Now() < nextActionAt_) return true;

  // An advert covers the game: nothing underneath can be played until it is closed.
  if (ads_.Overlay()) {
    PlanClose();
    PushDue();
    return true;
  }
  closeSeenAt_ = -1;

  switch (gameManager_.GameState()) {
    case GameStates::Lobby:
      PlanThrow();
      break;
    case GameStates::InGame:
      if (gameManager_.SubGameState() == SubGameStates::InGame_Play) {
        const game::Dart* dart = gameManager_.ActiveDart();
        // Watch the last throw come down before the next, as a player does.
        const bool flying = dart && dart->DartState() == game::DartStates::Fly;
        if (!flying || Now() >= nextActionAt_ + kFlightWait) PlanThrow();
      }
      break;
    case GameStates::Result:
      PlanPress();
      break;
    case GameStates::GameLoading:
    case GameStates::InGameNext:
      break;
  }
  PushDue();
  return true;
}

void Autoplay::PushDue() {
  // A touch pushed now is applied at the start of the next frame.
  const uint64_t next = Frame() + 1;
  auto due = [next](const Planned& p) { return p.frame <= next; };
  for (const Planned& p : planned_)
    if (due(p)) touches_.Push(p.touch);
  std::erase_if(planned_, due);
}

glm::vec3 Autoplay::HeldAt(glm::vec2 screen) const {
  const engine::Camera* camera = mainCam_.Camera();
  return camera ? game::AimRule::HeldDartPoint(*camera, screen) : glm::vec3(0);
}

std::optional<glm::vec3> Autoplay::GroundBehind(const glm::vec3& point) const {
  const glm::vec3 eye = mainCam_.GetObject().GetWorldPosition();
  const glm::vec3 through = point - eye;
  if (through.y >= -1e-4f) return std::nullopt;
  return eye + through * (-eye.y / through.y);
}

std::optional<glm::vec3> Autoplay::ArcLanding(const glm::vec3& start,
                                              const glm::vec3& through) const {
  // Let go level, a dart covers horizontal ground in proportion to the square root of its drop.
  if (start.y <= through.y + 0.05f || start.y <= 0) return std::nullopt;
  const float stretch = std::sqrt(start.y / (start.y - through.y));
  const glm::vec2 landing = Flat(start) + (Flat(through) - Flat(start)) * stretch;
  return glm::vec3(landing.x, 0, landing.y);
}

Autoplay::AimHit Autoplay::CastAim(const glm::vec3& ground) const {
  const glm::vec3 eye = mainCam_.GetObject().GetWorldPosition();
  const auto hit = game::AimRule::CastAimRay(engine::PhysicsWorld::Of(scene_), eye, ground);
  if (!hit) return {ground, false};
  return {hit->point, hit->object && hit->object->GetLayer() == game::Layers::kObstacle};
}

bool Autoplay::IsVisible(const game::Target& target) const {
  const glm::vec3 eye = mainCam_.GetObject().GetWorldPosition();
  const glm::vec3 through = target.GetObject().GetWorldPosition() - eye;
  const float length = glm::length(through);
  if (length <= 0) return false;
  const auto hit = engine::PhysicsWorld::Of(scene_).Raycast(eye, through / length, length,
                                                            game::Layers::kAimMask);
  return hit && hit->object == &target.GetObject();
}

bool Autoplay::ArcBursts(const glm::vec3& start, const AimHit& hit, const game::Target& target,
                         const glm::vec3& centre) const {
  const float g = -engine::PhysicsWorld::Of(scene_).GetGravity().y;
  const float drop = start.y - hit.point.y;
  if (g <= 0 || drop <= 0.05f || start.y <= 0) return false;
  const float toHit = std::sqrt(2 * drop / g);
  const glm::vec2 horizontal = (Flat(hit.point) - Flat(start)) / toHit;
  // Stuck in an obstacle the flight ends at the hit; otherwise it goes on to the playfield.
  const float end = hit.stops ? toHit : std::sqrt(2 * start.y / g);
  auto at = [&](float t) {
    return glm::vec3(start.x + horizontal.x * t, start.y - 0.5f * g * t * t,
                     start.z + horizontal.y * t);
  };
  const float reach = RadiusOf(target) * kBurstMargin;
  std::vector<const game::Target*> darks;
  if (const game::Stage* stage = gameManager_.ActiveStage())
    for (const game::Target* t : stage->Targets())
      if (t != &target && t->Type() == game::BalloonTypes::Dark && !t->IsInactived() &&
          t->GetObject().IsActiveInHierarchy())
        darks.push_back(t);
  bool burst = false;
  glm::vec3 from = start;
  for (int i = 1; i <= kArcSegments; ++i) {
    const glm::vec3 to = at(end * static_cast<float>(i) / kArcSegments);
    const glm::vec3 segment = to - from;
    const float length2 = glm::dot(segment, segment);
    auto nearest = [&](const glm::vec3& point) {
      const float f =
          length2 > 0 ? std::clamp(glm::dot(point - from, segment) / length2, 0.0f, 1.0f) : 0.0f;
      return glm::distance(point, from + segment * f);
    };
    for (const game::Target* dark : darks)
      if (nearest(dark->GetObject().GetWorldPosition()) < RadiusOf(*dark) + kDarkClearance)
        return false;
    if (!burst) {
      burst = nearest(centre) < reach;
      // Up to the last stretch into a stopping hit, an obstacle in the way ends the flight early.
      const bool last = hit.stops && i == kArcSegments;
      if (!burst && !last)
        for (const ObstacleBox& box : obstacles_)
          if (SegmentMeetsBox(box, from, to)) return false;
    }
    from = to;
  }
  return burst;
}

void Autoplay::CollectObstacles() {
  obstacles_.clear();
  const game::Stage* stage = gameManager_.ActiveStage();
  if (!stage) return;
  for (const game::NonTarget* obstacle : stage->NonTargets()) {
    std::vector<engine::Collider*> colliders;
    obstacle->GetObject().GetComponentsInChildren(colliders);
    for (const engine::Collider* collider : colliders) {
      if (!collider->IsActiveAndEnabled() || collider->IsTrigger()) continue;
      // A balloon seated on a carrier is a target, not the carrier's body in front of itself.
      if (collider->GetObject().GetComponent<game::Target>()) continue;
      // Every shape by its bounding box: a little cautious around spheres and capsules.
      const engine::ColliderShape shape = collider->Describe();
      glm::vec3 half(shape.radius);
      if (shape.kind == engine::ColliderShape::Kind::kBox) half = shape.size * 0.5f;
      if (shape.kind == engine::ColliderShape::Kind::kCapsule)
        half[shape.axis] = std::max(shape.radius, shape.height * 0.5f);
      ObstacleBox box;
      box.toLocal = glm::inverse(collider->GetObject().GetWorldMatrix());
      box.min = shape.center - half;
      box.max = shape.center + half;
      obstacles_.push_back(box);
    }
  }
}

bool Autoplay::SegmentMeetsBox(const ObstacleBox& box, const glm::vec3& a, const glm::vec3& b) {
  const glm::vec3 la(box.toLocal * glm::vec4(a, 1));
  const glm::vec3 lb(box.toLocal * glm::vec4(b, 1));
  return engine::SegmentMeetsBox(la, lb, box.min, box.max);
}

std::vector<game::Target*> Autoplay::Candidates(bool dark) {
  std::vector<game::Target*> visible, hidden;
  game::Stage* stage = gameManager_.ActiveStage();
  if (!stage) return visible;
  for (game::Target* t : stage->Targets()) {
    if (t->IsInactived() || (t->Type() == game::BalloonTypes::Dark) != dark) continue;
    if (!t->GetObject().IsActiveInHierarchy()) continue;
    const engine::Collider* collider = t->_collider.Get();
    if (collider && !collider->IsActiveAndEnabled()) continue;
    (IsVisible(*t) ? visible : hidden).push_back(t);
  }
  // A person picks among what is in sight, in no fixed order.
  for (auto* list : {&visible, &hidden})
    for (size_t i = list->size(); i > 1; --i)
      std::swap((*list)[i - 1],
                (*list)[static_cast<size_t>(random_.Range(0, static_cast<int>(i)))]);
  visible.insert(visible.end(), hidden.begin(), hidden.end());
  return visible;
}

bool Autoplay::OnScreen(glm::vec2 screen) const {
  const engine::Camera* camera = mainCam_.Camera();
  if (!camera) return false;
  const glm::vec2 size(camera->ViewportSize());
  return screen.x >= kScreenMargin && screen.y >= kScreenMargin &&
         screen.x <= size.x - kScreenMargin && screen.y <= size.y - kScreenMargin;
}

bool Autoplay::Usable(glm::vec2 screen) const {
  return OnScreen(screen) && !touches_.IsOverInterface(screen);
}

std::optional<Autoplay::Swipe> Autoplay::FitSwipe(const glm::vec3& ground, float angle,
                                                  size_t firstLength, bool checkInterface) const {
  // An upward flick, a little to one side, as long as the aim needs (far balloons take a long
  // stroke); failing that a downward one, and last of all holding still.
  static constexpr float kLengths[] = {90, 130, 180, 240, 310, 390, 470, -90, -160, 0};
  // The longest a planned drag keeps the finger down before it lifts.
  const double held = (kMaxDragFrames + 1) * scene_.GetClock().GetFixedStep();
  for (size_t i = std::min(firstLength, std::size(kLengths) - 1); i < std::size(kLengths); ++i) {
    const glm::vec2 drag = glm::vec2(std::sin(angle), -std::cos(angle)) * kLengths[i];
    const std::optional<glm::vec2> end = kLengths[i] == 0 ? SolveRelease(ground, glm::vec3(0), held)
                                                          : SolveSwipe(ground, drag, held);
    if (!end) continue;
    const glm::vec2 down = *end - drag;
    const glm::vec2 mid = *end - drag * 0.5f;
    if (!OnScreen(down) || !OnScreen(*end)) continue;
    if (checkInterface && (!Usable(down) || !Usable(*end) || !Usable(mid))) continue;
    return Swipe{down, *end, kMinDragFrames};
  }
  return std::nullopt;
}

bool Autoplay::FindShot(const game::Target& target, float releaseIn, glm::vec3& ground,
                        Swipe& swipe, glm::vec3& aimedAt) {
  const float angle = random_.Range(-0.25f, 0.25f);
  const size_t firstLength = static_cast<size_t>(random_.Range(0, 2));
  const engine::Camera* camera = mainCam_.Camera();
  if (!camera) return false;
  // A moving balloon is met where it will be when the dart comes down to it.
  glm::vec3 start = HeldAt(glm::vec2(camera->ViewportSize()) * 0.5f);
  glm::vec3 centre = target.GetObject().GetWorldPosition();
  for (int i = 0; i < 2; ++i) centre = Predict(target, releaseIn + FallTime(start.y - centre.y));
  // Mostly upwards, sideways for what lies beyond the screen's edges.
  const float turns[] = {angle, -0.6f, 0.6f, 0.0f, -1.2f, 1.2f, -1.57f, 1.57f};
  auto tryGround = [&](const glm::vec3& candidate) -> bool {
    std::optional<Swipe> rough;
    for (const float turn : turns)
      if ((rough = FitSwipe(candidate, turn, firstLength, false))) break;
    if (!rough) return false;
    // The arc to the bare ground point first: most candidates fail there, without a ray or a
    // look at the interface.
    if (!ArcBursts(HeldAt(rough->end), AimHit{candidate, false}, target, centre)) return false;
    const AimHit hit = CastAim(candidate);
    // Then a stroke a finger can draw, clear of the interface, in another direction if need be.
    for (const float turn : turns) {
      const std::optional<Swipe> fit = FitSwipe(candidate, turn, firstLength, true);
      if (!fit || !ArcBursts(HeldAt(fit->end), hit, target, centre)) continue;
      ground = candidate;
      swipe = *fit;
      aimedAt = centre;
      return true;
    }
    return false;
  };
  // In plain sight: aim straight at it.
  if (const auto behind = GroundBehind(centre); behind && tryGround(*behind)) return true;
  // Otherwise let the arc itself run through it: where it lands depends on where the dart is
  // let go, which depends on the aim, so settle the two in turn.
  std::optional<glm::vec3> landing;
  for (int i = 0; i < 3; ++i) {
    landing = ArcLanding(start, centre);
    if (!landing) return false;
    const std::optional<Swipe> fit = FitSwipe(*landing, angle, firstLength, false);
    if (!fit) break;
    start = HeldAt(fit->end);
  }
  if (!landing) return false;
  if (tryGround(*landing)) return true;
  // Around there, nearest first, for a way past what stands in front of it.
  for (int ring = 1; ring <= kSearchRings; ++ring)
    for (int dx = -ring; dx <= ring; ++dx)
      for (int dz = -ring; dz <= ring; ++dz) {
        if (std::max(std::abs(dx), std::abs(dz)) != ring) continue;
        const glm::vec3 candidate = *landing + glm::vec3(dx, 0, dz) * kSearchStep;
        if (tryGround(candidate)) return true;
      }
  return false;
}

float Autoplay::FallTime(float drop) const {
  const float g = -engine::PhysicsWorld::Of(scene_).GetGravity().y;
  return g > 0 && drop > 0 ? std::sqrt(2 * drop / g) : 0.0f;
}

void Autoplay::TrackTargets() {
  std::erase_if(tracks_, [](const Track& track) { return !track.target; });
  const game::Stage* stage = gameManager_.ActiveStage();
  if (!stage) return;
  for (game::Target* target : stage->Targets()) {
    if (target->IsInactived()) continue;
    auto it = std::find_if(tracks_.begin(), tracks_.end(),
                           [target](const Track& track) { return track.target == target; });
    if (it == tracks_.end()) {
      tracks_.push_back({engine::Ref<game::Target>(target), {}});
      it = tracks_.end() - 1;
    }
    it->samples.push_back({Now(), target->GetObject().GetWorldPosition()});
    while (it->samples.size() > 2 && Now() - it->samples.front().first > kTrackSeconds)
      it->samples.pop_front();
  }
}

glm::vec3 Autoplay::Predict(const game::Target& target, float ahead) const {
  const glm::vec3 now = target.GetObject().GetWorldPosition();
  const auto it = std::find_if(tracks_.begin(), tracks_.end(),
                               [&target](const Track& track) { return track.target == &target; });
  if (it == tracks_.end() || it->samples.size() < 3) return now;
  const auto& samples = it->samples;
  const auto& [t0, p0] = samples.front();
  const auto& [t1, p1] = samples[samples.size() / 2];
  const auto& [t2, p2] = samples.back();
  if (t1 - t0 < 0.05 || t2 - t1 < 0.05) return now;
  const glm::vec3 v01 = (p1 - p0) / static_cast<float>(t1 - t0);
  const glm::vec3 v12 = (p2 - p1) / static_cast<float>(t2 - t1);
  glm::vec3 acceleration = (v12 - v01) / static_cast<float>((t2 - t0) * 0.5);
  if (glm::length(acceleration) > kMaxAcceleration)
    acceleration = glm::normalize(acceleration) * kMaxAcceleration;
  const glm::vec3 velocity = v12 + acceleration * static_cast<float>((t2 - t1) * 0.5);
  return p2 + velocity * ahead + 0.5f * acceleration * ahead * ahead;
}

void Autoplay::PlanThrow() {
  CollectObstacles();
  // Long without a burst, the stage is out of reach: a person gives up on it the one way the
  // game offers, a dark balloon, and tries again (a generated stage comes out anew).
  const bool givingUp = config_.giveUpSeconds > 0 && Now() - lastBurstAt_ > config_.giveUpSeconds;
  std::vector<game::Target*> candidates = Candidates(givingUp);
  if (givingUp && candidates.empty()) candidates = Candidates(false);
  gaveUp_ = gaveUp_ || (givingUp && !candidates.empty() &&
                        candidates.front()->Type() == game::BalloonTypes::Dark);
  game::Target* chosen = nullptr;
  glm::vec3 ground(0), aimedAt(0);
  Swipe swipe;
  const int dragFrames = random_.Range(kMinDragFrames, kMaxDragFrames + 1);
  // The finger comes down next frame, drags, holds a frame and lifts.
  const float releaseIn = static_cast<float>(dragFrames + 2) * scene_.GetClock().GetFixedStep();
  int tried = 0;
  for (game::Target* target : candidates) {
    if (tried++ >= kTargetsPerPlan) break;
    if (FindShot(*target, releaseIn, ground, swipe, aimedAt)) {
      chosen = target;
      break;
    }
  }
  if (!chosen) {
    // Nothing found a clean way: throw at the first in line anyway, as a person would try.
    const std::optional<glm::vec3> behind =
        candidates.empty() ? std::nullopt
                           : GroundBehind(candidates.front()->GetObject().GetWorldPosition());
    const std::optional<Swipe> fit =
        behind ? FitSwipe(*behind, 0, 0, true) : std::optional<Swipe>();
    if (!fit) {
      nextActionAt_ = Now() + kLookAgain;
      return;
    }
    chosen = candidates.front();
    ground = *behind;
    swipe = *fit;
    aimedAt = chosen->GetObject().GetWorldPosition();
  }
  swipe.dragFrames = dragFrames;
  const uint64_t first = Frame() + 1;
  planned_.push_back({first, {0, swipe.down, engine::TouchAction::Down, 0}});
  for (int i = 1; i <= swipe.dragFrames; ++i) {
    const float f = static_cast<float>(i) / static_cast<float>(swipe.dragFrames);
    planned_.push_back({first + static_cast<uint64_t>(i),
                        {0, glm::mix(swipe.down, swipe.end, f), engine::TouchAction::Move, 0}});
  }
  // Held still for a frame, then the release is worked out from what the gauge really holds.
  releaseFrame_ = first + static_cast<uint64_t>(swipe.dragFrames) + 1;
  releaseGround_ = ground;
  releaseTarget_ = chosen;
  releaseAimedAt_ = aimedAt;
  fingerDown_ = true;
}

std::optional<glm::vec2> Autoplay::SolveRelease(const glm::vec3& ground, const glm::vec3& stroke,
                                                double heldSeconds) const {
  const engine::Camera* camera = mainCam_.Camera();
  if (!camera) return std::nullopt;
  auto aim = [this, camera, &stroke, heldSeconds](glm::vec2 s) {
    return Flat(game::AimRule::AimPoint(*camera, s, stroke, settings_, heldSeconds));
  };
  return SolveForScreen(aim, Flat(ground), glm::vec2(camera->ViewportSize()) * 0.5f);
}

std::optional<glm::vec2> Autoplay::SolveSwipe(const glm::vec3& ground, glm::vec2 drag,
                                              double heldSeconds) const {
  const engine::Camera* camera = mainCam_.Camera();
  if (!camera) return std::nullopt;
  // The gauge follows the held dart, so the stroke runs between the dart's places.
  auto aim = [this, camera, drag, heldSeconds](glm::vec2 s) {
    const glm::vec3 stroke = game::AimRule::Stroke(game::AimRule::HeldPoint(*camera, s - drag),
                                                   game::AimRule::HeldPoint(*camera, s));
    return Flat(game::AimRule::AimPoint(*camera, s, stroke, settings_, heldSeconds));
  };
  return SolveForScreen(aim, Flat(ground), glm::vec2(camera->ViewportSize()) * 0.5f);
}

void Autoplay::Release() {
  releaseFrame_.reset();
  glm::vec3 stroke(0);
  if (const game::LineThrowGauge* gauge = FindInScene<game::LineThrowGauge>(scene_))
    stroke = gauge->GetLineDistance();
  glm::vec3 ground = releaseGround_.value_or(glm::vec3(0));
  // Where the balloon will be, seen again now: a drift since the plan shifts the aim with it.
  if (game::Target* target = releaseTarget_.Get(); target && !target->IsInactived()) {
    const float drop =
        HeldAt(touches_.FindFinger(0) ? touches_.FindFinger(0)->screenPosition : glm::vec2(0)).y -
        releaseAimedAt_.y;
    const glm::vec3 moved = Predict(*target, FallTime(drop)) - releaseAimedAt_;
    ground += glm::vec3(moved.x, 0, moved.z);
  }
  const engine::Camera* camera = mainCam_.Camera();
  glm::vec2 up = camera ? glm::vec2(camera->ViewportSize()) * 0.5f : glm::vec2(0);
  // The finger lifts with the next frame's input, a frame older than it is now.
  double held = scene_.GetClock().GetFixedStep();
  if (const engine::Finger* finger = touches_.FindFinger(0)) {
    up = finger->screenPosition;
    held += finger->age;
  }
  bool solved = false;
  if (const std::optional<glm::vec2> release = SolveRelease(ground, stroke, held)) {
    const glm::vec2 missed = *release + glm::vec2(Gaussian(), Gaussian()) * config_.aimError;
    solved = Usable(missed);
    if (solved) up = missed;
  }
  lastRelease_ = ReleasePlan{Frame() + 1, up, ground, solved, held};
  touches_.Push({0, up, engine::TouchAction::Up, 0});
  fingerDown_ = false;
  nextActionAt_ = Now() + kReactionMin + random_.Range(0.0f, static_cast<float>(kReactionSpread));
}

void Autoplay::PlanPress() {
  if (resultShownAt_ < 0) return;
  game::ResultUI* screen = FindInScene<game::ResultUI>(scene_);
  engine::UiSystem* ui = scene_.GetSystem<engine::UiSystem>();
  if (!screen || !ui) {
    out_ << "autoplay: the result screen cannot be pressed (no result screen or interface layer)\n";
    Stop(true);
    return;
  }
  const bool cleared = gameManager_.SubGameState() == SubGameStates::InGame_Success;
  const std::string_view wanted = cleared ? "OnClickNext" : "OnClickReTry";
  std::vector<engine::Button*> buttons;
  screen->GetObject().GetComponentsInChildren(buttons);
  const engine::Button* press = nullptr;
  for (const engine::Button* button : buttons) {
    if (!button->IsActiveAndEnabled() || !button->interactable) continue;
    for (const engine::ClickBinding& binding : button->onClick)
      if (binding.method == wanted) press = button;
  }
  if (!press) {
    buttonSeenAt_ = -1;
    return;
  }
  // Read the panel first, then press; a press that led nowhere is tried again.
  if (buttonSeenAt_ < 0) buttonSeenAt_ = Now();
  if (Now() - buttonSeenAt_ < kPressDelay) return;
  if (lastPressAt_ >= 0 && Now() - lastPressAt_ < kPressRepeat) return;
  std::optional<glm::vec2> at;
  for (const engine::UiElement& element : ui->Layout()) {
    if (element.object != &press->GetObject()) continue;
    glm::vec2 sum(0);
    for (const glm::vec2& corner : element.ScreenCorners()) sum += corner;
    at = sum * 0.25f;
  }
  if (!at) return;
  lastPressAt_ = Now();
  const uint64_t first = Frame() + 1;
  planned_.push_back({first, {0, *at, engine::TouchAction::Down, 0}});
  planned_.push_back({first + kPressFrames, {0, *at, engine::TouchAction::Up, 0}});
}

void Autoplay::PlanClose() {
  const engine::Object* close = adView_ ? adView_->CloseControl() : nullptr;
  if (!close) {
    // The countdown is still running (or, headless, the advert will close by itself).
    closeSeenAt_ = -1;
    return;
  }
  if (closeSeenAt_ < 0) closeSeenAt_ = Now();
  if (Now() - closeSeenAt_ < kPressDelay) return;
  if (lastCloseAt_ >= 0 && Now() - lastCloseAt_ < kPressRepeat) return;
  engine::UiSystem* ui = scene_.GetSystem<engine::UiSystem>();
  const std::optional<glm::vec2> at = ui ? ui->ScreenPositionOf(*close) : std::nullopt;
  if (!at) return;
  lastCloseAt_ = Now();
  const uint64_t first = Frame() + 1;
  planned_.push_back({first, {0, *at, engine::TouchAction::Down, 0}});
  planned_.push_back({first + kPressFrames, {0, *at, engine::TouchAction::Up, 0}});
}

}  // namespace app
