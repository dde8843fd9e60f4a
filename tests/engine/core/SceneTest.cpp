/*
 * Drives a Scene through creation, activation, frames and destruction, and compares what
 * components and objects report with exact expectations. The hook tests attach Recorder components
 * that append to one log per test, so the order across objects can be read as a single list.
 * Handle and path tests check that a destroyed object stops being reachable before its memory
 * goes. The Transform tests compare world placements with values worked out by hand, within a
 * small tolerance, and the clock test separates scaled from unscaled time.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Scene.h"

namespace engine {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Records every hook it receives into a shared log, prefixed with its name.
class Recorder : public Component {
 public:
  Recorder(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  // Runs after "update" is logged, letting a test change the scene in the middle of the update
  // pass; left empty, it does nothing.
  std::function<void()> onUpdate;

 protected:
  void OnCreate() override { Log("create"); }
  void OnEnable() override { Log("enable"); }
  void OnStart() override { Log("start"); }
  void OnUpdate() override {
    Log("update");
    if (onUpdate) onUpdate();
  }
  void OnLateUpdate() override { Log("late"); }
  void OnDisable() override { Log("disable"); }
  void OnDestroy() override { Log("destroy"); }

 private:
  void Log(const char* hook) { log_.push_back(name_ + ":" + hook); }
  // Held by reference and written to even from teardown hooks, so the vector must be declared
  // before the scene in each test.
  std::vector<std::string>& log_;
  std::string name_;
};

TEST(Scene, HooksRunInFrameOrder) {
  std::vector<std::string> log;  // outlives the scene, whose teardown still runs hooks
  Scene scene;
  scene.CreateObject("A").AddComponent<Recorder>(log, "a");
  EXPECT_EQ(log, (std::vector<std::string>{"a:create", "a:enable"}));
  scene.Frame(kFrame);
  scene.Frame(kFrame);
  // The start hook waits for the first frame rather than running on creation, and it runs once:
  // the second frame adds only update and late.
  EXPECT_EQ(log, (std::vector<std::string>{"a:create", "a:enable", "a:start", "a:update", "a:late",
                                           "a:update", "a:late"}));
}

TEST(Scene, DormantTreeIsInjectedWholeBeforeAnyCreationHook) {
  std::vector<std::string> log;  // outlives the scene, whose teardown still runs hooks
  Scene scene;
  // Logs the object's name while Recorder logs its own label, so "inject:Root" and "root:create"
  // come from the same component.
  scene.SetInjector(
      [&](Component& c) { log.push_back("inject:" + std::string(c.GetObject().GetName())); });
  Object& root = scene.CreateDormantObject("Root");
  Object& child = scene.CreateDormantObject("Child", &root);
  root.AddComponent<Recorder>(log, "root");
  child.AddComponent<Recorder>(log, "child");
  EXPECT_TRUE(log.empty());
  scene.BringToLife(root);
  EXPECT_EQ(log, (std::vector<std::string>{"inject:Root", "inject:Child", "root:create",
                                           "root:enable", "child:create", "child:enable"}));
}

TEST(Scene, InactiveObjectIsCreatedOnFirstActivation) {
  std::vector<std::string> log;  // outlives the scene, whose teardown still runs hooks
  Scene scene;
  Object& parent = scene.CreateObject("P");
  parent.SetActive(false);
  Object& child = scene.CreateObject("C", &parent);
  child.AddComponent<Recorder>(log, "c");
  // The child's own flag stays true under an inactive parent; the hooks follow the state of the
  // whole hierarchy instead.
  EXPECT_FALSE(child.IsActiveInHierarchy());
  EXPECT_TRUE(child.IsActiveSelf());
  EXPECT_TRUE(log.empty());
  parent.SetActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"c:create", "c:enable"}));
  parent.SetActive(false);
  EXPECT_EQ(log.back(), "c:disable");
}

TEST(Scene, DestroyMarksAtOnceAndFreesAtFrameEnd) {
  std::vector<std::string> log;  // outlives the scene, whose teardown still runs hooks
  Scene scene;
  Object& parent = scene.CreateObject("P");
  Object& child = scene.CreateObject("C", &parent);
  auto& recorder = child.AddComponent<Recorder>(log, "c");
  Ref<Object> parentRef(parent), childRef(child);
  Ref<Recorder> recorderRef(recorder);
  scene.Frame(kFrame);
  // Drops the entries of creation and the first frame, so the size of 2 checked at the end counts
  // only disable and destroy.
  log.clear();

  scene.Destroy(parent);
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(childRef);
  EXPECT_FALSE(recorderRef);
  EXPECT_EQ(log, (std::vector<std::string>{"c:disable", "c:destroy"}));
  EXPECT_EQ(scene.ObjectCount(), 2u);  // still in memory until the frame ends
  scene.Destroy(parent);               // a second destroy is harmless
  scene.Frame(kFrame);
  EXPECT_EQ(scene.ObjectCount(), 0u);
  EXPECT_EQ(log.size(), 2u);  // no hook after destruction
}

TEST(Scene, ObjectDestroyedDuringUpdateGetsNoFurtherHooks) {
  std::vector<std::string> log;  // outlives the scene, whose teardown still runs hooks
  Scene scene;
  auto& a = scene.CreateObject("A").AddComponent<Recorder>(log, "a");
  Object& b = scene.CreateObject("B");
  b.AddComponent<Recorder>(log, "b");
  // The zero counts below need a's update to run before b's in the same frame. Nothing is claimed
  // about b's start hook.
  a.onUpdate = [&] { scene.Destroy(b); };
  scene.Frame(kFrame);
  EXPECT_EQ(std::count(log.begin(), log.end(), "b:update"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "b:late"), 0);
}

TEST(Scene, HandleToRecycledSlotStaysEmpty) {
  Scene scene;
  Ref<Object> stale(scene.CreateObject("Old"));
  scene.Destroy(*stale.Get());
  // Destroy only marks the object; the slot becomes free for reuse when this frame ends.
  scene.Frame(kFrame);
  for (int i = 0; i < 10; ++i) scene.CreateObject("New");  // reuses the freed slot
  EXPECT_EQ(stale.Get(), nullptr);
}

TEST(Transform, ReparentKeepsWorldPlacement) {
  Scene scene;
  Object& parent = scene.CreateObject("P");
  parent.SetLocalPosition({10, 0, 0});
  parent.SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  parent.SetLocalScale({2, 2, 2});
  Object& child = scene.CreateObject("C");
  child.SetLocalPosition({1, 2, 3});
  // Without a second argument the world placement is kept, so the local values are recomputed
  // against the moved, turned and scaled parent.
  child.SetParent(&parent);
  EXPECT_NEAR(glm::distance(child.GetWorldPosition(), glm::vec3(1, 2, 3)), 0, 1e-5);
  EXPECT_NEAR(glm::distance(child.GetWorldScale(), glm::vec3(1)), 0, 1e-5);

  Object& other = scene.CreateObject("O");
  other.SetLocalPosition({1, 2, 3});
  other.SetParent(&parent, false);
  // With false the local values are kept and reinterpreted: (1, 2, 3) doubles to (2, 4, 6), the
  // quarter turn about y makes it (6, 4, -2), and the parent's offset gives (16, 4, -2).
  EXPECT_NEAR(glm::distance(other.GetWorldPosition(), glm::vec3(10 + 3 * 2, 4, -1 * 2)), 0, 1e-4);
}

// World placements are kept between reads: every way of moving an object or one of its parents
// must show in the next read of a descendant that was read before.
TEST(Transform, AKeptWorldPlacementFollowsEveryMoveAbove) {
  Scene scene;
  Object& top = scene.CreateObject("Top");
  Object& middle = scene.CreateObject("Middle", &top);
  Object& leaf = scene.CreateObject("Leaf", &middle);
  leaf.SetLocalPosition({1, 0, 0});
  Object& elsewhere = scene.CreateObject("Elsewhere");
  elsewhere.SetLocalPosition({0, 50, 0});
  struct Move {
    const char* what;
    std::function<void()> apply;
    glm::vec3 leafAt;
  };
  // A quarter turn about y carries +x to -z, so the leaf's offset (1, 0, 0) becomes (0, 0, -1):
  // from top's z of 5 that gives 4.
  const glm::quat quarter = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  // The moves build on each other, so each expected position depends on all the entries before it
  // and their order matters.
  const std::vector<Move> moves = {
      {"top moves",
       [&] {
         top.SetLocalPosition({0, 0, 5});
       },
       {1, 0, 5}},
      {"middle turns", [&] { middle.SetLocalRotation(quarter); }, {0, 0, 4}},
      {"top grows",
       [&] {
         // Scaling top doubles the leaf's turned offset but not top's own position: 5 - 2 = 3.
         top.SetLocalScale({2, 2, 2});
       },
       {0, 0, 3}},
      {"middle placed in the world",
       [&] {
         // Middle's local z becomes (0 - 5) / 2 = -2.5 to land on the world origin, and the leaf
         // stays 2 units along -z from it.
         middle.SetWorldPosition({0, 0, 0});
       },
       {0, 0, -2}},
      // Its local place (0, 0, -2.5) under the grown top now counts from "Elsewhere".
      {"middle taken elsewhere as it lies",
       [&] { middle.SetParent(&elsewhere, false); },
       {0, 50, -3.5f}},
      {"leaf placed in the world",
       [&] {
         leaf.SetWorldPosition({3, 3, 3});
       },
       {3, 3, 3}},
  };
  for (const Move& move : moves) {
    SCOPED_TRACE(move.what);
    (void)leaf.GetWorldMatrix();  // kept from here
    move.apply();
    EXPECT_NEAR(glm::distance(leaf.GetWorldPosition(), move.leafAt), 0, 1e-4);
    // Column 3 of a glm matrix holds the translation, so the matrix and the position getter must
    // agree after each move.
    EXPECT_NEAR(glm::distance(glm::vec3(leaf.GetWorldMatrix()[3]), move.leafAt), 0, 1e-4);
  }
  EXPECT_NEAR(glm::distance(leaf.GetWorldScale(), glm::vec3(1)), 0, 1e-5)
      << "elsewhere is unscaled";
}

TEST(Transform, LookAtPointsForwardAtTarget) {
  Scene scene;
  Object& camera = scene.CreateObject("Cam");
  camera.SetLocalPosition({0, 10, -5});
  camera.LookAt({0, 0, 0});
  const glm::vec3 expected = glm::normalize(glm::vec3(0, -10, 5));
  EXPECT_NEAR(glm::distance(camera.Forward(), expected), 0, 1e-5);
  // The view direction is now parallel to the y axis, where a cross product with a y-up vector is
  // zero and cannot be normalized.
  camera.LookAt({0, 0, -5});  // straight down: still a valid rotation
  EXPECT_NEAR(glm::distance(camera.Forward(), glm::vec3(0, -1, 0)), 0, 1e-5);
}

TEST(Scene, FindsByPath) {
  Scene scene;
  Object& stage = scene.CreateObject("Stage");
  Object& balloons = scene.CreateObject("Balloons", &stage);
  Object& b1 = scene.CreateObject("B1", &balloons);
  EXPECT_EQ(scene.Find("Stage/Balloons/B1"), &b1);
  // A path searched from an object starts at its children, while a scene path starts with the
  // root's own name.
  EXPECT_EQ(stage.Find("Balloons/B1"), &b1);
  EXPECT_EQ(scene.Find("Stage/Nope"), nullptr);
  // No frame runs before the next lookup, so the search has to pass over an object that is
  // destroyed but not yet freed.
  scene.Destroy(b1);
  EXPECT_EQ(scene.Find("Stage/Balloons/B1"), nullptr);
}

TEST(Clock, TimeScaleZeroStopsScaledTimeOnly) {
  Scene scene;
  scene.GetClock().SetTimeScale(0);
  scene.Frame(kFrame);
  EXPECT_EQ(scene.Time().deltaTime, 0);
  EXPECT_FLOAT_EQ(scene.Time().unscaledDeltaTime, kFrame);
  // No fixed step falls due while scaled time stands still, although the unscaled delta still
  // reports the full frame.
  EXPECT_EQ(scene.GetClock().TakeFixedSteps(), 0);
}

}  // namespace
}  // namespace engine
