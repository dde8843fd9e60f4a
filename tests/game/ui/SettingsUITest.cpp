/*
 * Checks the settings panel's two switches and its close button against the hub's values. A click
 * on the panel changes the hub, the hub's value drives the redraw, and the tests read the hub, the
 * pieces and the stored data. The last test composes the game again to show that a flipped switch
 * outlives a restart.
 */
#include <gtest/gtest.h>

#include <string>

#include "LobbyFixture.h"

namespace game::testing {
namespace {

const std::string kSettings = "Canvas/Settings";

class SettingsUITest : public LobbyTest {
 protected:
  // The four pieces of one switch against the state they should show.
  void ExpectPieces(const std::string& setting, bool isDisabled) {
    SCOPED_TRACE(setting + (isDisabled ? " disabled" : " enabled"));
    const std::string root = kSettings + "/" + setting;
    EXPECT_EQ(Get(root + "/On").IsActiveSelf(), !isDisabled);
    EXPECT_EQ(Get(root + "/Slide/On").IsActiveSelf(), !isDisabled);
    EXPECT_EQ(Get(root + "/Off").IsActiveSelf(), isDisabled);
    EXPECT_EQ(Get(root + "/Slide/Off").IsActiveSelf(), isDisabled);
    EXPECT_TRUE(Get(root + "/Slide").IsActiveSelf()) << "the track itself always shows";
  }
  void Open() { Get(kSettings).SetActive(true); }
};

TEST_F(SettingsUITest, EachSwitchShowsItsOnOrOffPiecesFromTheHub) {
  struct Case {
    bool soundDisabled, hapticDisabled;
  };
  // The panel stays closed in this test. The checks still hold because IsActiveSelf reads a
  // piece's own flag, whatever its parents show.
  ExpectPieces("Sound", false);
  ExpectPieces("Haptic", false);
  // Each step changes one value only, so both switches go on and off while the other stands still.
  for (const Case& c :
       {Case{true, false}, Case{true, true}, Case{false, true}, Case{false, false}}) {
    Hub().soundDisabled.Set(c.soundDisabled);
    Hub().hapticDisabled.Set(c.hapticDisabled);
    ExpectPieces("Sound", c.soundDisabled);
    ExpectPieces("Haptic", c.hapticDisabled);
  }
}

TEST_F(SettingsUITest, ItsButtonsFlipTheHubAndTheRedrawFollows) {
  Open();
  Click(kSettings + "/Sound");
  EXPECT_TRUE(Hub().soundDisabled.Value());
  EXPECT_TRUE(Data().DisabledSound());
  EXPECT_FALSE(Hub().hapticDisabled.Value()) << "one switch only";
  ExpectPieces("Sound", true);
  ExpectPieces("Haptic", false);

  Click(kSettings + "/Haptic");
  EXPECT_TRUE(Hub().hapticDisabled.Value());
  EXPECT_TRUE(Data().DisabledHaptic());
  ExpectPieces("Haptic", true);

  // A second click turns the sound back on, so the button toggles and does not just disable.
  Click(kSettings + "/Sound");
  EXPECT_FALSE(Hub().soundDisabled.Value());
  ExpectPieces("Sound", false);
}

TEST_F(SettingsUITest, CloseHidesThePanelAndNothingShowsItAgain) {
  EXPECT_FALSE(Get(kSettings).IsActiveSelf()) << "nothing shows it at start";
  Open();
  Click(kSettings + "/Close");
  EXPECT_FALSE(Get(kSettings).IsActiveSelf());
  // Goes through play and the result and back to the lobby, since showing the panel on a state
  // change would undo the close.
  for (GameStates state : {GameStates::InGame, GameStates::Result, GameStates::Lobby})
    Manager().gameStateSubject.Emit(state);
  EXPECT_FALSE(Get(kSettings).IsActiveSelf());
}

TEST_F(SettingsUITest, SwitchesFlippedBeforeARestartAreDrawnFlippedAfterIt) {
  Open();
  Click(kSettings + "/Sound");
  Compose();
  RunSeconds(1.1f);
  EXPECT_TRUE(Hub().soundDisabled.Value());
  EXPECT_FALSE(Hub().hapticDisabled.Value());
  ExpectPieces("Sound", true);
  ExpectPieces("Haptic", false);
  // The lobby's own switch reads the same stored value.
  Click("Canvas/Lobby/Settings Button");
  // Gives the lobby panel time to open before the ball's place is compared with the Off mark.
  RunSeconds(0.3f);
  const float ball = Get("Canvas/Lobby/Panel/Sound/Switch/Ball").GetWorldPosition().x;
  EXPECT_NEAR(ball, Get("Canvas/Lobby/Panel/Sound/Switch/Off Mark").GetWorldPosition().x, 1e-3f);
}

}  // namespace
}  // namespace game::testing
