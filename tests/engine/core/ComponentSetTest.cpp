// How a scene system keeps the components it works on (ComponentSet and the scene's enable
// notices). Contract:
// - a component is a member exactly while it is active and enabled: enabling, activating its
//   object (and every parent) and bringing its tree to life join it; disabling, deactivating,
//   destroying it or its object leave it at once, long before the free at the end of the frame;
// - each change reaches a system once, and a hook that turns the change back makes a second one;
// - a system added late is told of every component enabled by then;
// - a component derived from the set's type is a member like one of that type, and a system's
//   sets of several kinds (ComponentSets) each take the components of their own kind;
// - members read in tree order (roots in creation order, an object's components in the order
//   they were added before its children), whatever order they joined in, and follow a
//   re-parenting.
#include "engine/core/ComponentSet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr float kFrame = 1.0f / 60.0f;

class Probe : public Component {
 public:
  explicit Probe(std::string label = "") : label(std::move(label)) {}
  std::string label;
  std::function<void(Probe&)> onEnable;

 protected:
  void OnEnable() override {
    if (onEnable) onEnable(*this);
  }
};

class DerivedProbe : public Probe {
 public:
  using Probe::Probe;
};

class Other : public Component {};

// Keeps the probes it hears of, as the engine's systems keep theirs.
class Watcher : public SceneSystem {
 public:
  void OnComponentEnabled(Component& c) override { joins += set.Join(c); }
  void OnComponentDisabled(Component& c) override { leaves += set.Leave(c); }
  bool Has(const Probe& probe) const {
    return std::find(set.Members().begin(), set.Members().end(), &probe) != set.Members().end();
  }

  ComponentSet<Probe> set;
  int joins = 0;
  int leaves = 0;
};

std::vector<std::string> Labels(const std::vector<Probe*>& probes) {
  std::vector<std::string> labels;
  for (const Probe* probe : probes) labels.push_back(probe->label);
  return labels;
}

TEST(ComponentSet, AComponentIsAMemberExactlyWhileActiveAndEnabled) {
  struct Case {
    const char* name;
    // Makes a probe on `object` (a child of `parent`) and does something to it.
    std::function<Probe&(Scene&, Object& parent, Object& object)> act;
    bool member;
    int joins, leaves;
  };
  const Case cases[] = {
      {"added to a live object",
       [](Scene&, Object&, Object& o) -> Probe& { return o.AddComponent<Probe>(); }, true, 1, 0},
      {"of a derived type",
       [](Scene&, Object&, Object& o) -> Probe& { return o.AddComponent<DerivedProbe>(); }, true, 1,
       0},
      {"disabled",
       [](Scene&, Object&, Object& o) -> Probe& {
         auto& p = o.AddComponent<Probe>();
         p.SetEnabled(false);
         return p;
       },
       false, 1, 1},
      {"disabled and enabled again",
       [](Scene&, Object&, Object& o) -> Probe& {
         auto& p = o.AddComponent<Probe>();
         p.SetEnabled(false);
         p.SetEnabled(true);
         return p;
       },
       true, 2, 1},
      {"its object deactivated",
       [](Scene&, Object&, Object& o) -> Probe& {
         auto& p = o.AddComponent<Probe>();
         o.SetActive(false);
         return p;
       },
       false, 1, 1},
      {"a parent deactivated",
       [](Scene&, Object& parent, Object& o) -> Probe& {
         auto& p = o.AddComponent<Probe>();
         parent.SetActive(false);
         return p;
       },
       false, 1, 1},
      {"added under an inactive parent",
       [](Scene&, Object& parent, Object& o) -> Probe& {
         parent.SetActive(false);
         return o.AddComponent<Probe>();
       },
       false, 0, 0},
      {"destroyed",
       [](Scene& s, Object&, Object& o) -> Probe& {
         auto& p = o.AddComponent<Probe>();
         s.Destroy(p);
         return p;
       },
       false, 1, 1},
      {"its parent destroyed",
       [](Scene& s, Object& parent, Object& o) -> Probe& {
         auto& p = o.AddComponent<Probe>();
         s.Destroy(parent);
         return p;
       },
       false, 1, 1},
      {"disabled by its own enable hook",
       [](Scene&, Object&, Object& o) -> Probe& {
         auto probe = std::make_unique<Probe>();
         probe->onEnable = [](Probe& p) { p.SetEnabled(false); };
         return static_cast<Probe&>(o.AddComponent(std::move(probe)));
       },
       false, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    Watcher& watcher = scene.AddSystem(std::make_unique<Watcher>());
    Object& parent = scene.CreateObject("Parent");
    Object& object = scene.CreateObject("Object", &parent);
    object.AddComponent<Other>();  // not a probe: never a member
    Probe& probe = c.act(scene, parent, object);
    EXPECT_EQ(watcher.Has(probe), c.member);
    EXPECT_EQ(watcher.set.Size(), c.member ? 1u : 0u);
    EXPECT_EQ(watcher.joins, c.joins);
    EXPECT_EQ(watcher.leaves, c.leaves);
    scene.Frame(kFrame);  // frees what was destroyed; the set holds nothing freed
    EXPECT_EQ(watcher.set.Size(), c.member ? 1u : 0u);
  }
}

TEST(ComponentSet, ADormantTreeJoinsWhenItComesToLife) {
  Scene scene;
  Watcher& watcher = scene.AddSystem(std::make_unique<Watcher>());
  Object& root = scene.CreateDormantObject("Root");
  auto& probe = scene.CreateDormantObject("Child", &root).AddComponent<Probe>();
  EXPECT_FALSE(watcher.Has(probe));
  scene.BringToLife(root);
  EXPECT_TRUE(watcher.Has(probe));
}

TEST(ComponentSet, ASystemAddedLateIsToldOfEveryEnabledComponent) {
  Scene scene;
  auto& on = scene.CreateObject("On").AddComponent<Probe>("on");
  auto& off = scene.CreateObject("Off").AddComponent<Probe>("off");
  off.SetEnabled(false);
  Object& hidden = scene.CreateObject("Hidden");
  auto& inside = hidden.AddComponent<Probe>("hidden");
  hidden.SetActive(false);
  Watcher& watcher = scene.AddSystem(std::make_unique<Watcher>());
  EXPECT_TRUE(watcher.Has(on));
  EXPECT_FALSE(watcher.Has(off));
  EXPECT_FALSE(watcher.Has(inside));
  EXPECT_EQ(watcher.joins, 1);
  off.SetEnabled(true);  // from now on it hears of changes as they happen
  EXPECT_TRUE(watcher.Has(off));
}

TEST(ComponentSet, MembersReadInTreeOrderWhateverOrderTheyJoinedIn) {
  Scene scene;
  Watcher& watcher = scene.AddSystem(std::make_unique<Watcher>());
  Object& a = scene.CreateObject("A");
  Object& b = scene.CreateObject("B");
  Object& a1 = scene.CreateObject("A1", &a);
  Object& a2 = scene.CreateObject("A2", &a);
  auto& late = a1.AddComponent<Probe>("A1 second");
  late.SetEnabled(false);
  a2.AddComponent<Probe>("A2");
  b.AddComponent<DerivedProbe>("B");
  a1.AddComponent<Probe>("A1 third");
  a.AddComponent<Probe>("A");
  late.SetEnabled(true);  // joins last, but was added to A1 first
  EXPECT_THAT(Labels(watcher.set.InTreeOrder(scene)),
              ElementsAre("A", "A1 second", "A1 third", "A2", "B"));

  // Moved under B, A1 comes after B's own components; a new child of A comes after A2.
  a1.SetParent(&b);
  scene.CreateObject("A3", &a).AddComponent<Probe>("A3");
  EXPECT_THAT(Labels(watcher.set.InTreeOrder(scene)),
              ElementsAre("A", "A2", "A3", "B", "A1 second", "A1 third"));

  // A root made from a child keeps its creation place among the roots.
  a2.SetParent(nullptr);
  EXPECT_THAT(Labels(watcher.set.InTreeOrder(scene)),
              ElementsAre("A", "A3", "B", "A1 second", "A1 third", "A2"));

  scene.Destroy(b);
  EXPECT_THAT(Labels(watcher.set.InTreeOrder(scene)), ElementsAre("A", "A3", "A2"));
  scene.Frame(kFrame);
  EXPECT_THAT(Labels(watcher.set.InTreeOrder(scene)), ElementsAre("A", "A3", "A2"));
  scene.Destroy(a);
  scene.Destroy(a2);
  EXPECT_THAT(watcher.set.InTreeOrder(scene), IsEmpty());
}

TEST(ComponentSet, ASystemsSetsOfSeveralKindsEachTakeTheirOwn) {
  // A derived probe is of both kinds; Other is of neither.
  ComponentSets<Probe, DerivedProbe> sets;
  Scene scene;
  Object& object = scene.CreateObject("Object");
  auto& plain = object.AddComponent<Probe>();
  auto& derived = object.AddComponent<DerivedProbe>();
  auto& other = object.AddComponent<Other>();
  auto& again = object.AddComponent<DerivedProbe>();  // a type already seen
  EXPECT_TRUE(sets.Join(plain));
  EXPECT_TRUE(sets.Join(derived));
  EXPECT_FALSE(sets.Join(other));
  EXPECT_TRUE(sets.Join(again));
  EXPECT_THAT(sets.Of<Probe>().Members(),
              ElementsAre(&plain, static_cast<Probe*>(&derived), static_cast<Probe*>(&again)));
  EXPECT_THAT(sets.Of<DerivedProbe>().Members(), ElementsAre(&derived, &again));
  EXPECT_TRUE(sets.Leave(derived));
  EXPECT_FALSE(sets.Leave(other));
  EXPECT_THAT(sets.Of<Probe>().Members(), ElementsAre(&plain, static_cast<Probe*>(&again)));
  EXPECT_THAT(sets.Of<DerivedProbe>().Members(), ElementsAre(&again));
}

}  // namespace
}  // namespace engine
