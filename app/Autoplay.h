// The autoplay bot: plays the game through the touch input the way a person does. It looks at
// the scene (balloons, camera, the throw gauge's trail, the result screen's buttons), decides
// where to put a finger down, how to drag it and where to lift it so that the aim ray meets the
// balloon it chose, and presses the result screen's buttons with taps. It never calls a game
// operation: every effect it has goes through the fingers it pushes. Where to lift the finger
// it finds by solving the game's own aim rule (game/darts/AimRule.h), not a copy of it, so a
// change of the rule is played as a person who knows the game would play it.
//
// While an advert covers the game the bot plays nothing: it waits for the advert's close control
// and taps it, as a person does.
//
// One line per stage result on its output ("stage 3 cleared darts 7 time 21.4", "stage 6 failed
// darts 4 time 12.0 dark"), then a summary line once it stops.
#pragma once

#include <cstdint>
#include <deque>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Random.h"
#include "engine/input/TouchScript.h"
#include "engine/reactive/Subscription.h"
#include "game/core/GameStates.h"

namespace engine {
class Camera;
class Scene;
class TouchInput;
}  // namespace engine

namespace game {
class GameManager;
class GameSettings;
class LineThrowGauge;
class MainCam;
class Target;
}  // namespace game

namespace platform {
class AdOverlayView;
class DesktopAdSdk;
}  // namespace platform

namespace app {

class GameApp;

struct AutoplayConfig {
  int stages = 0;         // results to play before stopping; 0 plays on without end
  uint64_t seed = 1;      // the bot's own choices: which balloon, how it swipes, how it misses
  float aimError = 9.0f;  // spread (standard deviation) of the release point, screen pixels
  // Play without a burst this long (game seconds) and the bot gives the stage up the one way
  // the game offers, on a dark balloon; 0 never gives up.
  double giveUpSeconds = 40.0;
  // A result that takes longer than this (game seconds) ends the run as stuck.
  double stuckSeconds = 300.0;
};

// One release as the bot meant it.
struct ReleasePlan {
  uint64_t frame = 0;      // the frame whose input lifts the finger
  glm::vec2 screen{0};     // where it lifts
  glm::vec3 ground{0};     // the playfield point the bot solved the aim rule for
  bool solved = false;     // it lifts at the solved point (plus the aim error); otherwise it lifts
                           // where it is, the solved point being off the screen or on the interface
  double heldSeconds = 0;  // how long the finger has been down when it lifts
};

struct AutoplayResult {
  int stage = 0;
  bool cleared = false;
  int darts = 0;
  double seconds = 0;   // from the start of play to the result, game seconds
  bool dark = false;    // a dart burst a dark balloon
  bool gaveUp = false;  // on purpose: the stage was out of reach
};

class Autoplay {
 public:
  // The game must outlive the bot; the bot listens to it from construction on.
  Autoplay(GameApp& game, AutoplayConfig config, std::ostream& out);
  ~Autoplay();
  Autoplay(const Autoplay&) = delete;
  Autoplay& operator=(const Autoplay&) = delete;

  // Looks at the game as the last frame left it and queues the touches of the next frames.
  // Call it between frames; false once the bot is done (the results are in, or it is stuck).
  bool Step();
  bool Done() const { return done_; }
  // 0 when every asked-for result came, 1 when the bot got stuck.
  int ExitCode() const { return stuck_ ? 1 : 0; }
  const std::vector<AutoplayResult>& Results() const { return results_; }
  // The latest release, nothing before the first.
  const std::optional<ReleasePlan>& LastRelease() const { return lastRelease_; }
  // The summary line, also written when the bot stops.
  void WriteSummary();

 private:
  struct Planned {
    uint64_t frame = 0;  // the frame whose input applies it
    engine::ScriptedTouch touch;
  };
  // A drag from `down` to `end` over `dragFrames` frames, then a release.
  struct Swipe {
    glm::vec2 down{0};
    glm::vec2 end{0};
    int dragFrames = 0;
  };
  // An obstacle's collider as a box in its own space.
  struct ObstacleBox {
    glm::mat4 toLocal{1};
    glm::vec3 min{0}, max{0};
  };
  // Where the aim ray stops: on the playfield (or beyond reach), a balloon, or an obstacle.
  struct AimHit {
    glm::vec3 point{0};
    bool stops = false;  // an obstacle: the dart sticks there
  };

  void OnGameState(game::GameStates state);
  void OnSubState(game::SubGameStates state);
  void OnResult(bool cleared);
  void Stop(bool stuck);
  void PushDue();

  void PlanThrow();
  void PlanPress();
  // A tap on the advert's close control once it is offered and read.
  void PlanClose();
  void Release();

  // The active stage's obstacles, gathered once per plan.
  void CollectObstacles();
  static bool SegmentMeetsBox(const ObstacleBox& box, const glm::vec3& a, const glm::vec3& b);
  // Balloons worth a throw (or, with `dark`, the dark ones), the ones in plain sight first.
  std::vector<game::Target*> Candidates(bool dark);
  bool IsVisible(const game::Target& target) const;
  // A ground point to aim at, and the swipe that aims there, whose throw bursts `target`.
  // `releaseIn` is how long from now the finger will lift; `aimedAt` is where the balloon is
  // expected when the dart comes down to it.
  bool FindShot(const game::Target& target, float releaseIn, glm::vec3& ground, Swipe& swipe,
                glm::vec3& aimedAt);
  float FallTime(float drop) const;
  // Remembers where the stage's balloons were over the last half second.
  void TrackTargets();
  // Where `target` will be `ahead` seconds from now, going on as it has moved lately.
  glm::vec3 Predict(const game::Target& target, float ahead) const;
  // The ground point whose camera ray runs through `point`.
  std::optional<glm::vec3> GroundBehind(const glm::vec3& point) const;
  // Where a dart let go at `start` lands when its arc runs through `through`.
  std::optional<glm::vec3> ArcLanding(const glm::vec3& start, const glm::vec3& through) const;
  AimHit CastAim(const glm::vec3& ground) const;
  // Whether the arc from `start` to the aim's hit reaches `target` before an obstacle, and
  // passes no dark balloon on its whole way down.
  bool ArcBursts(const glm::vec3& start, const AimHit& hit, const game::Target& target,
                 const glm::vec3& centre) const;
  // A swipe that aims at `ground`, its release where the screen and (with `checkInterface`) the
  // interface allow; the shortest stroke from `firstLength` on that fits.
  std::optional<Swipe> FitSwipe(const glm::vec3& ground, float angle, size_t firstLength,
                                bool checkInterface) const;
  // Where the held dart floats for a finger at `screen` (a little above it).
  glm::vec3 HeldAt(glm::vec2 screen) const;
  // Where to lift the finger so that the release aims at `ground`, given the stroke vector the
  // release will throw along (world units, horizontal): the game's aim rule, solved.
  // `heldSeconds` is how long the finger will have been down when it lifts.
  std::optional<glm::vec2> SolveRelease(const glm::vec3& ground, const glm::vec3& stroke,
                                        double heldSeconds) const;
  // The same, for a stroke still to be drawn: `drag` screen pixels ending at the release.
  std::optional<glm::vec2> SolveSwipe(const glm::vec3& ground, glm::vec2 drag,
                                      double heldSeconds) const;
  bool OnScreen(glm::vec2 screen) const;
  bool Usable(glm::vec2 screen) const;
  double Now() const;
  uint64_t Frame() const;
  float Gaussian();

  engine::Scene& scene_;
  game::GameManager& gameManager_;
  const game::GameSettings& settings_;
  game::MainCam& mainCam_;
  engine::TouchInput& touches_;
  platform::DesktopAdSdk& ads_;
  platform::AdOverlayView* adView_;
  AutoplayConfig config_;
  std::ostream& out_;
  engine::Random random_;

  std::vector<engine::Subscription> subscriptions_;
  std::vector<Planned> planned_;
  std::vector<ObstacleBox> obstacles_;
  struct Track {
    engine::Ref<game::Target> target;
    std::deque<std::pair<double, glm::vec3>> samples;  // (time, position), oldest first
  };
  std::vector<Track> tracks_;
  bool fingerDown_ = false;
  std::optional<uint64_t> releaseFrame_;  // the frame to decide the release in
  std::optional<glm::vec3> releaseGround_;
  engine::Ref<game::Target> releaseTarget_;
  glm::vec3 releaseAimedAt_{0};  // where the target was expected when the throw was planned
  std::optional<ReleasePlan> lastRelease_;
  double nextActionAt_ = 0;
  double resultShownAt_ = -1;
  double buttonSeenAt_ = -1;
  double progressAt_ = 0;  // the last start of play or result
  double lastPressAt_ = -1;
  double closeSeenAt_ = -1;
  double lastCloseAt_ = -1;
  double lastBurstAt_ = 0;

  // The result being played.
  bool playing_ = false;
  int stage_ = 0;
  int darts_ = 0;
  bool dark_ = false;
  bool gaveUp_ = false;
  double startedAt_ = 0;

  std::vector<AutoplayResult> results_;
  bool done_ = false;
  bool stuck_ = false;
  bool summaryWritten_ = false;
};

}  // namespace app
