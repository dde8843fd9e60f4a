/*
 * Drives a real VibrationsHandler against the desktop haptics, which keep a record of the requests
 * they receive, and checks that record. The fixture binds the haptics and their vibrator under
 * their interface types, then adds the handler to a scene object that gets them by injection. One
 * table of triggers serves both the test that checks requests and the test that runs with nothing
 * bound. The rest cover how the engine is prepared and released, and what happens when one haptic
 * type is unsupported.
 */
#include "game/feedback/VibrationsHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/di/Container.h"
#include "platform/haptics/DesktopHaptics.h"

namespace game {
namespace {

using platform::DesktopHaptics;
using platform::HapticOutcome;

class VibrationsHandlerTest : public ::testing::Test {
 protected:
  // The config is a parameter so that a derived fixture can take haptic types away; plain tests
  // get the default one.
  explicit VibrationsHandlerTest(platform::DesktopHapticsConfig config = {})
      : haptics(std::move(config)) {
    container.BindInstance<platform::HapticFeedback>(haptics);
    container.BindInstance<platform::DeviceVibrator>(haptics.Vibrator());
    // The injector has to be set before the handler is added on the next line, so that the handler
    // can find the haptics bound above.
    scene.SetInjector(container.MakeInjector());
    handler = &scene.CreateObject("Haptics").AddComponent<VibrationsHandler>();
  }

  std::vector<std::string> Kinds() const {
    std::vector<std::string> kinds;
    for (const auto& request : haptics.Requests()) kinds.emplace_back(request.kind);
    return kinds;
  }

  // Members are destroyed in reverse order, so the scene and its handler go first, while the
  // container and the haptics still exist.
  DesktopHaptics haptics;
  engine::Container container;
  engine::Scene scene;
  VibrationsHandler* handler = nullptr;
};

// Holds the member function to call and the request expected from it; for a typed request, kind is
// also the expected name of its haptic type.
struct Trigger {
  void (VibrationsHandler::*call)();
  const char* kind;
  bool typed;
};

const Trigger kTriggers[] = {
    {&VibrationsHandler::TriggerDefault, "Default", false},
    {&VibrationsHandler::TriggerVibrate, "Vibrate", false},
    {&VibrationsHandler::TriggerSelection, "Selection", true},
    {&VibrationsHandler::TriggerSuccess, "Success", true},
    {&VibrationsHandler::TriggerWarning, "Warning", true},
    {&VibrationsHandler::TriggerFailure, "Failure", true},
    {&VibrationsHandler::TriggerLightImpact, "LightImpact", true},
    {&VibrationsHandler::TriggerMediumImpact, "MediumImpact", true},
    {&VibrationsHandler::TriggerHeavyImpact, "HeavyImpact", true},
};

TEST_F(VibrationsHandlerTest, EachTriggerIsOneRequestOfItsKindWithoutFallback) {
  for (const Trigger& trigger : kTriggers) {
    // The record grows over the whole loop, so each trigger is measured against the count just
    // before it.
    const size_t before = haptics.TotalRequests();
    (handler->*trigger.call)();
    ASSERT_EQ(haptics.TotalRequests(), before + 1) << trigger.kind;
    const platform::HapticRequest& request = haptics.Requests().back();
    EXPECT_EQ(request.kind, trigger.kind);
    EXPECT_EQ(request.typed, trigger.typed) << trigger.kind;
    // Default and Vibrate are untyped, so their type field is not compared.
    if (request.typed) {
      EXPECT_EQ(platform::ToString(request.type), trigger.kind);
    }
    EXPECT_FALSE(request.allowFallback) << trigger.kind;
    EXPECT_EQ(request.outcome, HapticOutcome::Played) << trigger.kind;
  }
}

TEST_F(VibrationsHandlerTest, KeepsTheHapticEngineReadyWhileEnabled) {
  EXPECT_TRUE(haptics.IsEnginePrepared());
  EXPECT_EQ(haptics.PrepareCount(), 1);
  handler->SetEnabled(false);
  EXPECT_FALSE(haptics.IsEnginePrepared());
  EXPECT_EQ(haptics.ReleaseCount(), 1);
  // Enabling again prepares the engine a second time, so destroying the object has something to
  // release and the release count goes from 1 to 2.
  handler->SetEnabled(true);
  EXPECT_TRUE(haptics.IsEnginePrepared());
  scene.Destroy(handler->GetObject());
  EXPECT_FALSE(haptics.IsEnginePrepared());
  EXPECT_EQ(haptics.ReleaseCount(), 2);
}

class VibrationsHandlerWithoutMediumImpactTest : public VibrationsHandlerTest {
 protected:
  VibrationsHandlerWithoutMediumImpactTest()
      : VibrationsHandlerTest({.unsupportedTypes = {platform::HapticType::MediumImpact}}) {}
};

TEST_F(VibrationsHandlerWithoutMediumImpactTest, AMissingTypeDoesNotTurnIntoAVibration) {
  handler->TriggerMediumImpact();
  // A supported type right after the dropped one shows that the drop concerns MediumImpact alone.
  handler->TriggerLightImpact();
  EXPECT_EQ(Kinds(), (std::vector<std::string>{"MediumImpact", "LightImpact"}));
  EXPECT_EQ(haptics.Requests()[0].outcome, HapticOutcome::Dropped);
  EXPECT_EQ(haptics.Requests()[1].outcome, HapticOutcome::Played);
}

// The container has no bindings at all. There is nothing to expect here: the test passes if the
// handler can be created, triggered and disabled without failing.
TEST(VibrationsHandlerAloneTest, WithoutAHapticServiceTriggersDoNothing) {
  engine::Container container;
  engine::Scene scene;
  scene.SetInjector(container.MakeInjector());
  auto& handler = scene.CreateObject("Haptics").AddComponent<VibrationsHandler>();
  for (const Trigger& trigger : kTriggers) (handler.*trigger.call)();
  handler.SetEnabled(false);
}

}  // namespace
}  // namespace game
