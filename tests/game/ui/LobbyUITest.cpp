/*
 * Exercises the lobby screen in the composed game: when it is shown, how its settings panel draws
 * and flips the sound and vibration switches, the social button, and which spots count as
 * interface. LobbyTest brings each test to the lobby on a data directory of its own. A switch
 * press goes to the hub's flag, and from there to the stored value and to the second settings
 * panel, so the tests look at all three. Most presses call the button directly; the last test
 * sends pointer events through the UI system instead.
 */
#include <gtest/gtest.h>

#include <string>

#include "LobbyFixture.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiSystem.h"
#include "game/ui/ToggleButtonUI.h"

namespace game::testing {
namespace {

const std::string kLobby = "Canvas/Lobby";
const std::string kPanel = "Canvas/Lobby/Panel";
const std::string kSoundSwitch = "Canvas/Lobby/Panel/Sound/Switch";
const std::string kHapticSwitch = "Canvas/Lobby/Panel/Haptic/Switch";

// Adds the check shared by the switch tests. The path must name an object with a ToggleButtonUI
// and the children Ball, On Mark and Off Mark.
class LobbyUITest : public LobbyTest {
 protected:
  // Where a switch's ball stands and how it is tinted, against the mark it should be on.
  void ExpectSwitchDrawn(const std::string& switchPath, bool on) {
    // Here on means the feature is enabled, the opposite of the stored flags, which say disabled;
    // callers negate them.
    SCOPED_TRACE(switchPath + (on ? " on" : " off"));
    engine::Object& ball = Get(switchPath + "/Ball");
    // The target is read from the mark in the scene, so the check still holds if the switch is
    // moved in the layout. The ball must have finished sliding by now.
    const glm::vec3 mark = Get(switchPath + (on ? "/On Mark" : "/Off Mark")).GetWorldPosition();
    const glm::vec3 at = ball.GetWorldPosition();
    EXPECT_NEAR(at.x, mark.x, 1e-3f);
    EXPECT_NEAR(at.y, mark.y, 1e-3f);
    const ToggleButtonUI& toggle = *Get(switchPath).GetComponent<ToggleButtonUI>();
    const glm::vec4 tint = ball.GetComponent<engine::Image>()->color;
    const glm::vec4 want = on ? toggle.ActiveColor() : toggle.InActiveColor();
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(tint[i], want[i], 1e-4f) << "channel " << i;
  }
};

// The lobby state returns after different other states, to show that the screen comes back each
// time and not just once. The first case hides it, since SetUp leaves the game in the lobby.
TEST_F(LobbyUITest, IsShownOnlyInTheLobbyState) {
  struct Case {
    GameStates state;
    bool shown;
  };
  for (const Case& c : {Case{GameStates::InGame, false}, Case{GameStates::Lobby, true},
                        Case{GameStates::GameLoading, false}, Case{GameStates::Lobby, true},
                        Case{GameStates::Result, false}, Case{GameStates::InGameNext, false},
                        Case{GameStates::Lobby, true}}) {
    SCOPED_TRACE(std::string(ToString(c.state)));
    Manager().gameStateSubject.Emit(c.state);
    EXPECT_EQ(Get(kLobby).IsActiveSelf(), c.shown);
  }
}

TEST_F(LobbyUITest, IsHiddenWhileLoadingAndShownWhenTheLobbyComes) {
  // SetUp has already passed the loading state, so a new game is composed on the same data to see
  // it again. One frame leaves it still loading, and the next second carries it into the lobby.
  Compose();
  Scene().Frame(kFrame);
  ASSERT_EQ(Manager().GameState(), GameStates::GameLoading);
  EXPECT_FALSE(Shown(kLobby));
  RunSeconds(1.0f);
  ASSERT_EQ(Manager().GameState(), GameStates::Lobby);
  EXPECT_TRUE(Shown(kLobby));
  EXPECT_FALSE(Shown(kPanel)) << "the settings panel waits for its button";
}

TEST_F(LobbyUITest, OpeningTheSettingsDrawsEachSwitchFromTheStoredFlags) {
  struct Case {
    bool soundDisabled, hapticDisabled;
  };
  for (const Case& c :
       {Case{true, false}, Case{false, true}, Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(::testing::Message()
                 << "sound off " << c.soundDisabled << ", vibration off " << c.hapticDisabled);
    // On the first pass the panel is already closed and this click does nothing. On later passes
    // it closes the panel, so that the click on the settings button opens it anew and the switches
    // are drawn from the values just stored.
    Click(kPanel + "/Close");
    // Stored behind the hub's back: the panel must read the stored switches.
    Data().DisabledSound(c.soundDisabled);
    Data().DisabledHaptic(c.hapticDisabled);
    Click("Canvas/Lobby/Settings Button");
    EXPECT_TRUE(Shown(kPanel));
    // Lets the ball come to rest, since the position is compared to within a thousandth.
    RunSeconds(ToggleButtonUI::kSlideSeconds);
    ExpectSwitchDrawn(kSoundSwitch, !c.soundDisabled);
    ExpectSwitchDrawn(kHapticSwitch, !c.hapticDisabled);
  }
}

// Both switches go through the same steps, so each case carries functions that pick its hub flag
// and its stored value. Each switch is flipped off and then on again, which leaves it as it was
// found.
TEST_F(LobbyUITest, ASwitchPressFlipsTheHubAndSlidesToTheJustStoredValue) {
  struct Case {
    std::string switchPath;
    engine::ReactiveBool& (*hubFlag)(ThirdPartyManager&);
    bool (*stored)(DataManager&);
    std::string settingsPiece;
  };
  const Case cases[] = {
      {kSoundSwitch, [](ThirdPartyManager& h) -> engine::ReactiveBool& { return h.soundDisabled; },
       [](DataManager& d) { return d.DisabledSound(); }, "Canvas/Settings/Sound"},
      {kHapticSwitch,
       [](ThirdPartyManager& h) -> engine::ReactiveBool& { return h.hapticDisabled; },
       [](DataManager& d) { return d.DisabledHaptic(); }, "Canvas/Settings/Haptic"},
  };
  Click("Canvas/Lobby/Settings Button");
  RunSeconds(ToggleButtonUI::kSlideSeconds);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.switchPath);
    ExpectSwitchDrawn(c.switchPath, true);
    const glm::vec3 onMark = Get(c.switchPath + "/On Mark").GetWorldPosition();
    const glm::vec3 offMark = Get(c.switchPath + "/Off Mark").GetWorldPosition();

    Click(c.switchPath);
    // No frame has run since the click: the hub flag, the stored value and the other panel must
    // all have changed within it.
    EXPECT_TRUE(c.hubFlag(Hub()).Value());
    EXPECT_TRUE(c.stored(Data())) << "the hub stores the flip";
    EXPECT_FALSE(Get(c.settingsPiece + "/On").IsActiveSelf())
        << "the other panel hears the same change";
    EXPECT_TRUE(Get(c.settingsPiece + "/Slide/Off").IsActiveSelf());
    // Halfway through the slide the ball must be more than one unit away from both marks, which
    // rules out a jump to either end. The on mark lies to the right of the off mark.
    RunSeconds(ToggleButtonUI::kSlideSeconds / 2);
    const float x = Get(c.switchPath + "/Ball").GetWorldPosition().x;
    EXPECT_LT(x, onMark.x - 1.0f) << "under way";
    EXPECT_GT(x, offMark.x + 1.0f);
    RunSeconds(ToggleButtonUI::kSlideSeconds / 2);
    ExpectSwitchDrawn(c.switchPath, false);

    Click(c.switchPath);
    EXPECT_FALSE(c.hubFlag(Hub()).Value());
    EXPECT_FALSE(c.stored(Data()));
    EXPECT_TRUE(Get(c.settingsPiece + "/On").IsActiveSelf());
    RunSeconds(ToggleButtonUI::kSlideSeconds);
    ExpectSwitchDrawn(c.switchPath, true);
  }
}

// State changes neither open nor close the panel; only its buttons do. Left open, it is visible
// again when the lobby returns, and once closed it stays closed through another lobby emission.
TEST_F(LobbyUITest, ThePanelKeepsWhatItsButtonsLastDidAcrossStates) {
  Click("Canvas/Lobby/Settings Button");
  Manager().gameStateSubject.Emit(GameStates::Result);
  Manager().gameStateSubject.Emit(GameStates::Lobby);
  EXPECT_TRUE(Shown(kPanel));
  Click(kPanel + "/Close");
  EXPECT_FALSE(Shown(kPanel));
  Manager().gameStateSubject.Emit(GameStates::Lobby);
  EXPECT_FALSE(Shown(kPanel));
}

// The recording browser that the fixture passes to the game keeps each opened address in a list,
// so the test can count and compare them.
TEST_F(LobbyUITest, TheSocialButtonOpensItsConfiguredAddress) {
  Click("Canvas/Lobby/Social Button");
  ASSERT_EQ(browser_.opened.size(), 1u);
  EXPECT_EQ(browser_.opened[0], "https://popfield.example/community");
  // Hidden with the lobby, its button does nothing.
  Manager().gameStateSubject.Emit(GameStates::InGame);
  Click("Canvas/Lobby/Social Button");
  EXPECT_EQ(browser_.opened.size(), 1u);
}

// The hint must not count as interface, or it would swallow the touch that is meant to start play.
TEST_F(LobbyUITest, FingersOnTheControlsAreOnTheInterfaceButNotOnTheHint) {
  engine::UiSystem& ui = engine::UiSystem::Of(Scene());
  for (const char* control : {"Canvas/Lobby/Settings Button", "Canvas/Lobby/Social Button"}) {
    SCOPED_TRACE(control);
    const auto centre = CentreOf(control);
    ASSERT_TRUE(centre);
    EXPECT_TRUE(ui.IsOverInterface(*centre));
  }
  const auto hint = CentreOf("Canvas/Lobby/Tap To Play");
  ASSERT_TRUE(hint);
  EXPECT_FALSE(ui.IsOverInterface(*hint)) << "a touch on the hint starts play";

  // A finger's down and up on the settings button opens the panel, whose switches then take
  // touches.
  const glm::vec2 at = *CentreOf("Canvas/Lobby/Settings Button");
  // Pointer events go straight to the UI system, so the press and the lift take effect without a
  // frame in between.
  ui.PointerDown(0, at);
  ui.PointerUp(0, at);
  ASSERT_TRUE(Shown(kPanel));
  // Looked up only now, because CentreOf finds just the elements that are laid out, and the switch
  // lies inside the panel that was closed until this tap.
  const auto sw = CentreOf(kSoundSwitch);
  ASSERT_TRUE(sw);
  ui.PointerDown(0, *sw);
  ui.PointerUp(0, *sw);
  // Sound starts enabled, so a single tap turns the disabled flag on.
  EXPECT_TRUE(Hub().soundDisabled.Value());
}

}  // namespace
}  // namespace game::testing
