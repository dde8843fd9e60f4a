/*
 * Checks how Singleton::Instance settles on one component per type: an active one already in the
 * scene, else a new one on an object of the type's full name, which is created if absent. The
 * result is cached across calls until it is destroyed or ResetInstance drops it. The later tests
 * apply this to EveryDay, which adds its identifier, referrer and accessor companions only when
 * the scene has an injector to supply the reporting context.
 */
#include "game/reporting/Singleton.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/assets/AssetLibrary.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneFile.h"
#include "engine/di/Container.h"
#include "game/reporting/EveryDay.h"
#include "game/reporting/ReportingComponents.h"
#include "game/reporting/ReportingHarness.h"

namespace {

using reportingtest::LogCapture;

class Probe : public Tavilo::Singleton<Probe> {
 public:
  // The short name appears in the error about several instances; the full name is the one given
  // to, or looked for on, the scene object.
  static constexpr std::string_view kShortName = "Probe";
  static constexpr std::string_view kFullName = "Tavilo.Probe";
};

class SingletonTest : public testing::Test {
 protected:
  // The cached instances are static and would otherwise carry over into the next test, which has a
  // new scene. This body runs before scene_ and log_ are destroyed.
  ~SingletonTest() override {
    Probe::ResetInstance();
    Tavilo::EveryDay::ResetInstance();
  }
  engine::Scene scene_;
  LogCapture log_;
};

TEST_F(SingletonTest, CreatesItsObjectOnFirstUseAndKeepsIt) {
  Probe& probe = Probe::Instance(scene_);
  EXPECT_EQ(probe.GetObject().GetName(), "Tavilo.Probe");
  EXPECT_EQ(&Probe::Instance(scene_), &probe);
  EXPECT_EQ(scene_.ObjectCount(), 1u);
  EXPECT_TRUE(log_.errors.empty());
}

TEST_F(SingletonTest, FindsAnInstanceTheSceneAlreadyHas) {
  engine::Object& object = scene_.CreateObject("Placed by the scene");
  Probe& placed = object.AddComponent<Probe>();
  // The search goes by component type, so the object's unrelated name does not matter and no
  // second object is made.
  EXPECT_EQ(&Probe::Instance(scene_), &placed);
  EXPECT_EQ(scene_.ObjectCount(), 1u);
}

TEST_F(SingletonTest, UsesAnExistingObjectOfItsNameAndSkipsInactiveInstances) {
  engine::Object& inactive = scene_.CreateObject("Hidden");
  inactive.AddComponent<Probe>();
  // With its object inactive, this Probe is passed over. Instance then falls back to the object
  // named Tavilo.Probe, which has no Probe yet, and adds one there.
  inactive.SetActive(false);
  engine::Object& named = scene_.CreateObject("Tavilo.Probe");
  Probe& probe = Probe::Instance(scene_);
  EXPECT_EQ(&probe.GetObject(), &named);
}

TEST_F(SingletonTest, SeveralInstancesLogOneErrorAndTheFirstIsUsed) {
  Probe& first = scene_.CreateObject("A").AddComponent<Probe>();
  scene_.CreateObject("B").AddComponent<Probe>();
  EXPECT_EQ(&Probe::Instance(scene_), &first);
  EXPECT_THAT(log_.errors, testing::ElementsAre("There is more than one Probe in the scene."));
  EXPECT_EQ(&Probe::Instance(scene_), &first);
  EXPECT_EQ(log_.errors.size(), 1u) << "the cached instance is not searched for again";
}

TEST_F(SingletonTest, ADestroyedInstanceIsReplaced) {
  Probe& first = Probe::Instance(scene_);
  scene_.Destroy(first.GetObject());
  scene_.Frame(0.1f);
  // The cache still refers to the destroyed component at this point. The checks look at liveness
  // and name, not at the address, because a new component may be allocated where the old one was.
  Probe& second = Probe::Instance(scene_);
  EXPECT_FALSE(second.IsDestroyed());
  EXPECT_EQ(second.GetObject().GetName(), "Tavilo.Probe");
}

// A scene no container composes injects nothing: the root says so once and adds no companion.
TEST_F(SingletonTest, AnEveryDayOutsideAComposedSceneSaysSoAndReportsNothing) {
  Tavilo::EveryDay& root = Tavilo::EveryDay::Instance(scene_);
  EXPECT_FALSE(root.identifier);
  // With no companions the lookup has no identifier to ask, so it has to return an empty string.
  // It also goes through the cached root, which must not log a second error.
  EXPECT_EQ(Tavilo::EveryDay::CustomUserID(scene_), "");
  ASSERT_EQ(log_.errors.size(), 1u);
  EXPECT_THAT(log_.errors[0], testing::HasSubstr("no container composes"));
  scene_.Frame(0.1f);
}

TEST_F(SingletonTest, EveryDayAddsItsThreeCompanionsToItsObject) {
  reportingtest::Device device;
  reportingtest::AppRun run(device, {});
  Tavilo::EveryDay& root = *run.root;
  EXPECT_EQ(root.GetObject().GetName(), "Tavilo.EveryDay");
  // Stops the test here if a companion is absent, since the lines below dereference all three.
  ASSERT_TRUE(root.identifier && root.referrer && root.accessor);
  EXPECT_EQ(&root.identifier->GetObject(), &root.GetObject());
  EXPECT_EQ(&root.referrer->GetObject(), &root.GetObject());
  EXPECT_EQ(&root.accessor->GetObject(), &root.GetObject());
  EXPECT_EQ(&Tavilo::EveryDay::Instance(run.scene), &root);
}

TEST_F(SingletonTest, EveryDayComesFromSceneDataAndIsTheInstance) {
  reportingtest::Device device;
  engine::PreferenceStore prefs(device.dataDir.Path());
  engine::HttpClient http;
  reportingtest::ScriptedAdvertising advertising(false);
  platform::DesktopSocialSdk social({0, ""});
  Tavilo::ReportingContext context{{prefs, http, device.device, advertising, device.package,
                                    device.locale, device.clock, social},
                                   {}};
  engine::Container container;
  container.BindInstance(context);
  engine::ComponentRegistry registry;
  Tavilo::RegisterReportingComponents(registry);
  engine::AssetLibrary assets;
  // The scene data names only EveryDay, so the companions checked below can only have been added
  // by the root itself.
  const engine::Json document =
      engine::Json::parse(R"([{"name": "Tavilo.EveryDay", "components": [{"type": "EveryDay"}]}])");
  {
    engine::Scene scene;
    // Set before BuildScene so that the components built from the data can be injected.
    scene.SetInjector(container.MakeInjector());
    auto roots = engine::BuildScene(scene, document, "scene.json", registry, assets);
    ASSERT_TRUE(roots) << roots.Error().message;
    engine::BringToLifeTogether(scene, *roots);
    Tavilo::EveryDay* placed = (*roots)[0]->GetComponent<Tavilo::EveryDay>();
    ASSERT_NE(placed, nullptr);
    EXPECT_TRUE(placed->identifier && placed->referrer && placed->accessor);
    EXPECT_EQ(&Tavilo::EveryDay::Instance(scene), placed);
    scene.Frame(0.1f);
    // One frame is enough because the scripted advertising service refuses at once, leaving no
    // answer to wait for.
    EXPECT_TRUE(placed->identifier->IsIdentifierReady());
    EXPECT_EQ(scene.ObjectCount(), 1u);
  }
}

}  // namespace
