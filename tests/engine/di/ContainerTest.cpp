/*
 * Exercises a dependency container: binding types, resolving them, injecting services and
 * destroying what the container owns. Many of the test types append a line to one shared log when
 * they are made, injected, initialised or destroyed, and tests compare that log with an exact
 * sequence, so a missing call and a misplaced one both fail. Later tests run InitializeAll over
 * mixed bindings and hand the container's injector to a scene. The death tests at the end check
 * the messages for an unbound and a doubly bound type.
 */
#include "engine/di/Container.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What the test types did, in order; cleared by the fixture.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

class ContainerTest : public ::testing::Test {
 protected:
  // The log is a static that outlives each test, so lines left by one would break the exact
  // sequences expected in the next.
  void SetUp() override { Log().clear(); }
  void TearDown() override { Log().clear(); }
};

struct Counter {
  Counter() { Log().push_back("Counter made"); }
  ~Counter() { Log().push_back("Counter gone"); }
};

struct Named {
  explicit Named(std::string n) : name(std::move(n)) {}
  ~Named() { Log().push_back(name + " gone"); }
  std::string name;
};

struct Settings {
  float swipe = 1.5f;
};

// Multiple bases so that a wrong pointer conversion to the second one shows.
struct Greeter {
  virtual ~Greeter() = default;
  virtual std::string Greet() const = 0;
};
struct Padding {
  virtual ~Padding() = default;
  long pad[4] = {};
};
class Service : public Padding, public Greeter, public Injectable {
 public:
  Service() { Log().push_back("Service made"); }
  ~Service() override { Log().push_back("Service gone"); }
  // Keeps the address of the resolved Settings, which therefore must outlive this object. Greet
  // reads through it, so it may only be called after injection; until then settings is null.
  void Inject(Container& container) override {
    settings = &container.Resolve<Settings>();
    Log().push_back("Service injected");
  }
  std::string Greet() const override { return "swipe " + std::to_string(settings->swipe); }
  Settings* settings = nullptr;
};

TEST_F(ContainerTest, SingleInstanceIsMadeOnTheFirstRequestOnly) {
  Container container;
  container.BindSingle<Counter>();
  EXPECT_TRUE(container.HasBinding<Counter>());
  EXPECT_THAT(Log(), IsEmpty());
  Counter& first = container.Resolve<Counter>();
  Counter* again = container.TryResolve<Counter>();
  EXPECT_EQ(&first, again);
  EXPECT_THAT(Log(), ElementsAre("Counter made"));
}

TEST_F(ContainerTest, SingleInstanceIsInjectedAfterConstructionAndSharedAcrossItsInterfaces) {
  Settings settings;
  Container container;
  container.BindInstance(settings);
  container.BindSingle<Service>();
  // A second binding that leads to the same Service as the one above; the log at the end must show
  // a single construction for both.
  container.BindSingle<Greeter, Service>();
  Greeter& greeter = container.Resolve<Greeter>();
  Service& service = container.Resolve<Service>();
  // The cast moves the Service pointer to its Greeter part, which is the address a correct
  // conversion has to yield.
  EXPECT_EQ(&greeter, static_cast<Greeter*>(&service));
  EXPECT_EQ(service.settings, &settings);
  EXPECT_EQ(greeter.Greet(), "swipe 1.500000");
  EXPECT_THAT(Log(), ElementsAre("Service made", "Service injected"));
}

TEST_F(ContainerTest, UnboundTypesAreReportedAndTheContainerResolvesItself) {
  Container container;
  EXPECT_FALSE(container.HasBinding<Settings>());
  EXPECT_EQ(container.TryResolve<Settings>(), nullptr);
  EXPECT_EQ(&container.Resolve<Container>(), &container);
}

TEST_F(ContainerTest, InstanceBoundByReferenceIsNotOwned) {
  auto record = std::make_unique<Named>("record");
  {
    // The inner scope ends the container while record is still held outside. Had the container
    // taken ownership, "record gone" would be in the log and the object would be deleted twice.
    Container container;
    EXPECT_EQ(&container.BindInstance(*record), record.get());
    EXPECT_EQ(&container.Resolve<Named>(), record.get());
  }
  EXPECT_THAT(Log(), IsEmpty());
}

TEST_F(ContainerTest, OwnedObjectsAreDestroyedInReverseOrderOfCreation) {
  struct First : Named {
    First() : Named("first single") {}
  };
  struct Second : Named {
    Second() : Named("second single") {}
  };
  {
    Container container;
    // Second is bound first but resolved last, which tells creation order from binding order. The
    // record was handed over before either single was made, so the creation order is record,
    // First, Second, and destruction runs the other way.
    container.BindSingle<Second>();
    container.BindInstance(std::make_unique<Named>("owned record"));
    container.BindSingle<First>();
    container.Resolve<First>();
    container.Resolve<Second>();
  }
  EXPECT_THAT(Log(), ElementsAre("second single gone", "first single gone", "owned record gone"));
}

TEST_F(ContainerTest, OwnedInstanceCanBeBoundUnderAnInterface) {
  struct Hello : Greeter {
    ~Hello() override { Log().push_back("Hello gone"); }
    std::string Greet() const override { return "hello"; }
  };
  {
    Container container;
    container.BindInstance<Greeter>(std::make_unique<Hello>());
    EXPECT_EQ(container.Resolve<Greeter>().Greet(), "hello");
  }
  EXPECT_THAT(Log(), ElementsAre("Hello gone"));
}

// Two services that inject each other.
struct Right;
struct Left : Injectable {
  Left() { Log().push_back("Left made"); }
  void Inject(Container& container) override { right = &container.Resolve<Right>(); }
  Right* right = nullptr;
};
struct Right : Injectable {
  Right() { Log().push_back("Right made"); }
  // Resolving Left makes Left, its Inject makes Right, and this call then asks for Left while that
  // first request is still running. It must get the instance already made, because a fresh one
  // would start the same chain again without end.
  void Inject(Container& container) override { left = &container.Resolve<Left>(); }
  Left* left = nullptr;
};

TEST_F(ContainerTest, ServicesThatInjectEachOtherResolve) {
  Container container;
  container.BindSingle<Left>();
  container.BindSingle<Right>();
  Left& left = container.Resolve<Left>();
  ASSERT_NE(left.right, nullptr);
  EXPECT_EQ(left.right->left, &left);
  EXPECT_EQ(&container.Resolve<Right>(), left.right);
  EXPECT_THAT(Log(), ElementsAre("Left made", "Right made"));
}

// A service without an Injectable base still gets its Inject member called.
struct PlainInject {
  // TryResolve gives null when Settings is unbound, where Resolve would end the program.
  void Inject(Container& container) { settings = container.TryResolve<Settings>(); }
  Settings* settings = nullptr;
};

TEST_F(ContainerTest, InjectMemberIsFoundWithoutTheInterface) {
  Settings settings;
  Container container;
  container.BindInstance(settings);
  container.BindSingle<PlainInject>();
  EXPECT_EQ(container.Resolve<PlainInject>().settings, &settings);
}

TEST_F(ContainerTest, InstallerRunsItsBindings) {
  struct GameInstallerLike : Installer {
    void InstallBindings(Container& container) override {
      container.BindSingle<Counter>();
      // Bound by reference to a member, so the installer has to outlive the container; the test
      // declares it first, which makes it the last to be destroyed.
      container.BindInstance(settings);
    }
    Settings settings;
  } installer;
  Container container;
  container.Install(installer);
  EXPECT_TRUE(container.HasBinding<Counter>());
  EXPECT_EQ(&container.Resolve<Settings>(), &installer.settings);
}

// Initialisable objects of every kind of binding; each logs its name when initialised.
struct Initialized : Initializable {
  explicit Initialized(std::string n) : name(std::move(n)) {}
  void Initialize() override { Log().push_back(name + " initialized"); }
  std::string name;
};
struct LazyInitialized : Initialized {
  LazyInitialized() : Initialized("single") { Log().push_back("single made"); }
};
struct Interface {
  virtual ~Interface() = default;
};
// Interface itself is not Initializable, yet an object bound under it still has to be found and
// initialised by InitializeAll.
struct BehindInterface : Interface, Initialized {
  BehindInterface() : Initialized("behind interface") {}
};

// One type per binding, since each type is bound once.
template <int N>
struct Tagged : Initialized {
  using Initialized::Initialized;
};

TEST_F(ContainerTest, InitializeAllRunsEachInitializableOnceInBindingOrder) {
  Tagged<1> first("first instance");
  BehindInterface behind;
  Tagged<2> shared("bound twice");
  Container container;
  container.BindInstance(first);
  container.BindSingle<Counter>();  // not initialisable: stays unmade
  container.BindSingle<LazyInitialized>();
  container.BindInstance<Interface>(behind);
  container.BindInstance(shared);
  // The same object under a second type. It must be initialised once, in the place of its first
  // binding.
  container.BindInstance<Initializable>(shared);
  container.BindInstance(std::make_unique<Tagged<3>>("owned"));

  container.InitializeAll();
  EXPECT_THAT(Log(), ElementsAre("first instance initialized", "single made", "single initialized",
                                 "behind interface initialized", "bound twice initialized",
                                 "owned initialized"));

  Log().clear();
  Tagged<4> late("late");
  struct LateBinder : Initializable {
    LateBinder(Container& c, Tagged<4>& l) : container(c), late(l) {}
    // Adds a binding while InitializeAll is still at work; the same call has to reach the new
    // object too, as the expected log shows.
    void Initialize() override {
      Log().push_back("binder initialized");
      container.BindInstance(late);
    }
    Container& container;
    Tagged<4>& late;
  } binder(container, late);
  container.BindInstance(binder);
  // The earlier bindings are still in place but must not run again, so just binder and late appear
  // in the log.
  container.InitializeAll();
  EXPECT_THAT(Log(), ElementsAre("binder initialized", "late initialized"));

  Log().clear();
  container.InitializeAll();
  EXPECT_THAT(Log(), IsEmpty());
}

// A component that records when it is injected and created, and resolves a service on injection.
class Recorder : public Component {
 public:
  explicit Recorder(std::string name) : name_(std::move(name)) {}
  void Inject(Container& container) override {
    counter_ = &container.Resolve<Counter>();
    Log().push_back(name_ + " injected");
  }
  Counter* GetCounter() const { return counter_; }

 protected:
  void OnCreate() override {
    // Records whether counter_ was already set when the hook ran, which is how the test tells
    // injection before creation from injection after it.
    Log().push_back(name_ + (counter_ ? " created with its service" : " created without"));
  }

 private:
  std::string name_;
  Counter* counter_ = nullptr;
};

TEST_F(ContainerTest, SceneInjectorFillsATemplateTreeBeforeAnyCreationHook) {
  Container container;
  container.BindSingle<Counter>();
  Scene scene;
  scene.SetInjector(container.MakeInjector());
  // Adding components to a dormant object triggers neither injection nor the creation hook, so the
  // whole tree can be filled before anything runs.
  Object& root = scene.CreateDormantObject("Root");
  Object& child = scene.CreateDormantObject("Child", &root);
  auto& rootRecorder = root.AddComponent<Recorder>("root");
  auto& childRecorder = child.AddComponent<Recorder>("child");
  EXPECT_THAT(Log(), IsEmpty());

  scene.BringToLife(root);
  // Injection covers the whole tree before the first creation hook, so a hook can rely on the
  // services of the other components too. Counter is made by the root's injection and reused for
  // the child's.
  EXPECT_THAT(Log(),
              ElementsAre("Counter made", "root injected", "child injected",
                          "root created with its service", "child created with its service"));
  EXPECT_EQ(rootRecorder.GetCounter(), childRecorder.GetCounter());
}

TEST_F(ContainerTest, SceneComponentBoundAsInstanceIsResolvableAndInjectedByHand) {
  Container container;
  container.BindSingle<Counter>();
  Scene scene;
  auto& recorder = scene.CreateObject("Manager").AddComponent<Recorder>("manager");
  // This scene was given no injector, so the component starts without its service; the clear drops
  // anything logged up to here.
  Log().clear();
  container.BindInstance(recorder);
  container.InjectInto(recorder);
  EXPECT_EQ(&container.Resolve<Recorder>(), &recorder);
  EXPECT_EQ(recorder.GetCounter(), &container.Resolve<Counter>());
}

using ContainerDeathTest = ContainerTest;

TEST_F(ContainerDeathTest, ResolvingAnUnboundTypeNamesIt) {
  Container container;
  // EXPECT_DEATH runs the statement in a child process and matches its error output as a regular
  // expression. The .* allows for the unnamed namespace that is printed between engine:: and
  // Settings.
  EXPECT_DEATH(container.Resolve<Settings>(), "nothing is bound to engine::.*Settings");
}

TEST_F(ContainerDeathTest, BindingATypeTwiceNamesIt) {
  Settings a;
  Settings b;
  Container container;
  container.BindInstance(a);
  EXPECT_DEATH(container.BindInstance(b), "engine::.*Settings is bound twice");
}

}  // namespace
}  // namespace engine
