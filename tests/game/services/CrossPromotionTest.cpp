/*
 * Checks the promotion panel at three levels. The fixture builds a small scene by hand around one
 * CrossPromotion component, and switching its holder object on makes a showing. The list tests
 * give LoadCPList the project's own file and a row of faulty ones. The scene tests compose the
 * whole game, or load a small scene file, to check the wiring from a finger on the tile to the
 * address opened. Addresses end in a RecordingBrowserOpener, which the assertions read.
 */
#include "game/services/CrossPromotion.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "../../support/TempDir.h"
#include "../support/GameFixture.h"
#include "engine/EngineComponents.h"
#include "engine/assets/AssetLibrary.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneFile.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/di/Container.h"
#include "engine/input/TouchInput.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/UiSystem.h"
#include "game/compose/GameComponents.h"
#include "game/hub/GameManager.h"
#include "platform/browser/BrowserOpener.h"

namespace game {
namespace {

// A sixteenth of a second is exact in binary floating point, so 16 frames add up to exactly 1
// second and the end of the fade can be compared exactly.
constexpr float kFrame = 1.0f / 16.0f;
const std::filesystem::path kAssets = POPFIELD_ASSET_DIR;

// A panel like the scene's: a rectangle holding the video and the flash overlay, and the
// promotion component on an object of its own that the screens enable and disable.
class CrossPromotionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::TweenSystem::Of(scene_);
    container_.BindInstance<platform::BrowserOpener>(browser_);
    // The browser is bound and the injector set before the component is added below, so whenever
    // injection happens the component gets the recording browser.
    scene_.SetInjector(container_.MakeInjector());
    auto list = LoadCPList(kAssets / "cross_promotion.json");
    // A failed load has to stop the set-up here, because the next line dereferences the result.
    ASSERT_TRUE(list) << list.Error().message;
    entries_ = *list;

    engine::Object& panel = scene_.CreateObject("Panel");
    rect_ = &panel.AddComponent<engine::RectTransform>();
    player_ = &scene_.CreateObject("Video", &panel).AddComponent<engine::VideoPlayer>();
    screen_ = &scene_.CreateObject("Screen", &panel).AddComponent<engine::Image>();
    panel.SetActive(false);  // hidden until the first showing

    // The holder is switched off before the component is added, so that no showing can happen
    // while the component's fields are still unset; the first one comes from Enable().
    holder_ = &scene_.CreateObject("CP");
    holder_->SetActive(false);
    cp_ = &holder_->AddComponent<CrossPromotion>();
    // The component gets its own copy of the list: a test may empty it and still compare against
    // entries_.
    cp_->_cpList = entries_;
    cp_->_videoPlayer = player_;
    cp_->_playerRect = rect_;
    cp_->_screen = screen_;
  }
  // Makes one showing. Switching off first turns the switch on into a real change even when the
  // holder is already active, so each call counts as a new showing.
  void Enable() {
    holder_->SetActive(false);
    holder_->SetActive(true);
  }

  engine::Scene scene_;
  engine::Container container_;
  platform::RecordingBrowserOpener browser_;
  std::vector<CPInfo> entries_;
  engine::RectTransform* rect_ = nullptr;
  engine::VideoPlayer* player_ = nullptr;
  engine::Image* screen_ = nullptr;
  engine::Object* holder_ = nullptr;
  CrossPromotion* cp_ = nullptr;
};

// The index counts showings and the entry is found by wrapping it over the list size: the fifth
// showing is number 4 counted from zero, and 4 % 3 gives entry 1, while CpIdx() ends at 5.
TEST_F(CrossPromotionTest, FiveEnablingsOverThreeEntriesShowZeroOneTwoZeroOne) {
  ASSERT_EQ(entries_.size(), 3u);
  std::vector<std::string> shown;
  for (int i = 0; i < 5; ++i) {
    Enable();
    ASSERT_NE(cp_->CurrentCP(), nullptr);
    shown.push_back(cp_->CurrentCP()->gameKey);
    EXPECT_EQ(player_->Clip().file, cp_->CurrentCP()->clip.file);
    if (i == 2) {
      // The tap must follow the entry on show, not the running index, which has already moved on
      // to 3 and would wrap to entry 0.
      cp_->OnClickCP();
      EXPECT_EQ(browser_.opened, std::vector<std::string>{entries_[2].aos_downloadURL})
          << "a tap after the third showing opens entry 2's Android address";
    }
  }
  EXPECT_EQ(shown,
            (std::vector<std::string>{entries_[0].gameKey, entries_[1].gameKey, entries_[2].gameKey,
                                      entries_[0].gameKey, entries_[1].gameKey}));
  EXPECT_EQ(cp_->CpIdx(), 5) << "counted on, never wrapped";
}

// The overlay starts white at alpha 0.6 and has to reach alpha 0 after 16 frames of 1/16 s.
TEST_F(CrossPromotionTest, EachShowingPlaysSilentlyBehindAFlashThatFadesInOneSecond) {
  Enable();
  EXPECT_TRUE(rect_->GetObject().IsActiveSelf()) << "the panel is shown";
  EXPECT_TRUE(player_->IsPlaying()) << player_->Error();
  EXPECT_TRUE(player_->GetDirectAudioMute(0)) << "the promotion plays without sound";
  // No scene frame has run since Enable(), so the first picture of the clip has to be there as
  // soon as the panel is shown.
  ASSERT_NE(player_->CurrentFrame(), nullptr);
  EXPECT_EQ(screen_->color, glm::vec4(1, 1, 1, 0.6f));
  // Eight frames are 0.5 s, the middle of the fade. Only bounds are checked, so the shape of the
  // curve is left open.
  for (int i = 0; i < 8; ++i) scene_.Frame(kFrame);
  EXPECT_GT(screen_->color.a, 0.0f);
  EXPECT_LT(screen_->color.a, 0.6f);
  for (int i = 0; i < 8; ++i) scene_.Frame(kFrame);
  EXPECT_EQ(screen_->color, glm::vec4(1, 1, 1, 0)) << "fully transparent 1.0 s later";
  EXPECT_GT(player_->CurrentFrame()->index, 0) << "the clip runs";

  // Hidden and shown again: the next entry, and the flash from the top.
  cp_->HideCP();
  EXPECT_FALSE(rect_->GetObject().IsActiveSelf());
  Enable();
  EXPECT_EQ(cp_->CurrentCP()->gameKey, entries_[1].gameKey);
  // The previous flash had already faded to 0, so 0.6 proves that the fade was started anew.
  EXPECT_EQ(screen_->color.a, 0.6f);
}

// Covers two ways of having nothing on show: a full list that was never shown, then an enabling
// with the list emptied. The opener's record accumulates, so the one check after both taps covers
// them both.
TEST_F(CrossPromotionTest, ATapBeforeAnyShowingOrWithAnEmptyListOpensNothing) {
  cp_->OnClickCP();
  cp_->_cpList.clear();
  Enable();
  cp_->OnClickCP();
  EXPECT_TRUE(browser_.opened.empty());
  EXPECT_EQ(cp_->CurrentCP(), nullptr);
  EXPECT_FALSE(rect_->GetObject().IsActiveSelf()) << "nothing to promote: the panel stays hidden";
}

TEST(CPListTest, TheProjectsListHasPlayableClipsAndWebAddresses) {
  auto list = LoadCPList(kAssets / "cross_promotion.json");
  ASSERT_TRUE(list) << list.Error().message;
  // The loop cannot pass by having nothing to look at, since LoadCPList refuses an empty list, as
  // the next test shows.
  for (const CPInfo& info : *list) {
    EXPECT_TRUE(std::filesystem::exists(info.clip.file)) << info.clip.file;
    EXPECT_TRUE(platform::CheckBrowserUrl(info.aos_downloadURL).allowed) << info.aos_downloadURL;
    EXPECT_FALSE(info.gameKey.empty());
  }
}

TEST(CPListTest, AFaultyListGivesOneLineNamingTheField) {
  testsupport::TempDir dir;
  // The members of a valid entry without their braces, so that a case can add a key to them or cut
  // the text short.
  const std::string good =
      R"("clip": "a.mp4", "gameKey": "k", "aos_downloadURL": "https://example.com/a")";
  // Each pair is a list text and a word the error must contain. The faults are an empty or absent
  // list, a missing clip, clips that leave the list's folder, an address that is not a web one, a
  // misspelt key and text that ends too early. The script address needs the x delimiter because
  // its own closing bracket and quote would end a plain raw string.
  const std::pair<std::string, const char*> cases[] = {
      {R"({"entries": []})", "entries"},
      {R"({})", "entries"},
      {R"({"entries": [{"gameKey": "k", "aos_downloadURL": "https://example.com"}]})",
       "entries[0].clip"},
      {R"({"entries": [{"clip": "../a.mp4", "gameKey": "k", "aos_downloadURL": "https://e.com"}]})",
       "entries[0].clip"},
      {R"({"entries": [{"clip": "/tmp/a.mp4", "gameKey": "k", "aos_downloadURL": "https://e.com"}]})",
       "entries[0].clip"},
      {R"x({"entries": [{"clip": "a.mp4", "gameKey": "k", "aos_downloadURL": "javascript:alert(1)"}]})x",
       "entries[0].aos_downloadURL"},
      {"{\"entries\": [{" + good + ", \"gamekey\": \"typo\"}]}", "gamekey"},
      {"{\"entries\": [{" + good + "}", "line"},
  };
  for (const auto& [text, named] : cases) {
    // The temporary stream is destroyed at the end of the statement, so the text is flushed and
    // the file closed before it is loaded; opening it again replaces the previous case.
    std::ofstream(dir / "cp.json") << text;
    auto list = LoadCPList(dir / "cp.json");
    ASSERT_FALSE(list) << text;
    EXPECT_NE(list.Error().message.find(named), std::string::npos) << list.Error().message;
    EXPECT_NE(list.Error().message.find("cp.json"), std::string::npos) << list.Error().message;
  }
  // The same members, properly closed, must load: the two failures before this came from the extra
  // key and the missing end.
  std::ofstream(dir / "cp.json") << "{\"entries\": [{" + good + "}]}";
  auto list = LoadCPList(dir / "cp.json");
  ASSERT_TRUE(list) << list.Error().message;
  // A relative clip is resolved against the list's own folder. No a.mp4 was written there, so
  // loading does not depend on the clip being present.
  EXPECT_EQ((*list)[0].clip.file, (dir / "a.mp4").string());
}

// In the composed game the lobby's tile answers a finger: the store page of the game on show.
TEST(CPSceneTest, ATapOnTheLobbysTileOpensTheGameOnShow) {
  testsupport::TempDir data;
  auto game = testsupport::ComposeGame(testsupport::RealAssetsConfig(data.Path()));
  ASSERT_TRUE(game);
  engine::Scene& scene = game->GetScene();
  testsupport::RunSeconds(scene, 1.2f);
  // The container hands out the abstract opener; the cast gives access to the record of opened
  // addresses and yields null for another implementation.
  auto* browser = dynamic_cast<platform::RecordingBrowserOpener*>(
      &game->GetContainer().Resolve<platform::BrowserOpener>());
  ASSERT_NE(browser, nullptr) << "headless runs record the addresses they would open";
  const CrossPromotion& cp = game->GetContainer().Resolve<CrossPromotion>();
  ASSERT_NE(cp.CurrentCP(), nullptr) << "the lobby shows a promoted game";
  std::optional<glm::vec2> tile;
  // The tile is looked up by the method its button calls, not by a position, so moving it in the
  // layout does not break the test.
  for (const engine::UiElement& element : engine::UiSystem::Of(scene).Layout())
    if (element.button && !element.button->onClick.empty() &&
        element.button->onClick[0].method == "OnClickCP") {
      glm::vec2 sum(0);
      for (const glm::vec2& corner : element.ScreenCorners()) sum += corner;
      // The mean of the four corners is the middle of the tile, also when it is rotated.
      tile = sum * 0.25f;
    }
  ASSERT_TRUE(tile) << "the tile carries a tap control";
  auto& touches = engine::TouchInput::Of(scene);
  // Press and release are given separate frames, so the scene sees the finger go down before it
  // sees it lift.
  touches.PushDown(0, *tile);
  scene.Frame(kFrame);
  touches.PushUp(0, *tile);
  scene.Frame(kFrame);
  EXPECT_EQ(browser->opened, std::vector<std::string>{cp.CurrentCP()->aos_downloadURL});
  EXPECT_EQ(game->GetGameManager().GameState(), GameStates::Lobby) << "the tap starts no play";
}

// The shipped scene turns the panel: each time the lobby comes back (here after a touch started
// play) its tile shows the next promoted game, and a tap opens that one.
TEST(CPSceneTest, EachReturnToTheLobbyShowsTheNextPromotedGame) {
  testsupport::TempDir data;
  auto game = testsupport::ComposeGame(testsupport::RealAssetsConfig(data.Path()));
  ASSERT_TRUE(game);
  engine::Scene& scene = game->GetScene();
  GameManager& manager = game->GetGameManager();
  const CrossPromotion& cp = game->GetContainer().Resolve<CrossPromotion>();
  // The expectation at the end indexes entries 0 to 2 and needs the fourth visit to wrap, 3 % 3 =
  // 0, which holds only for three entries.
  ASSERT_EQ(cp._cpList.size(), 3u);
  const engine::VideoPlayer* player = cp._videoPlayer.Get();
  ASSERT_NE(player, nullptr);
  testsupport::RunSeconds(scene, 1.2f);
  auto& touches = engine::TouchInput::Of(scene);
  std::vector<std::string> shown;
  // Each pass notes the game on show, starts play with a touch and then brings the lobby back,
  // which makes the next showing. The return after the last pass is not recorded.
  for (int visit = 0; visit < 4; ++visit) {
    ASSERT_EQ(manager.GameState(), GameStates::Lobby);
    ASSERT_NE(cp.CurrentCP(), nullptr);
    shown.push_back(cp.CurrentCP()->gameKey);
    EXPECT_EQ(player->Clip().file, cp.CurrentCP()->clip.file) << "the tile plays the game on show";
    touches.PushDown(0, {200, 850});  // the playfield: play starts
    scene.Frame(kFrame);
    touches.PushUp(0, {200, 850});
    scene.Frame(kFrame);
    ASSERT_EQ(manager.GameState(), GameStates::InGame);
    testsupport::RunSeconds(scene, 0.5f);
    manager.gameStateSubject.Emit(GameStates::Lobby);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{cp._cpList[0].gameKey, cp._cpList[1].gameKey,
                                             cp._cpList[2].gameKey, cp._cpList[0].gameKey}));
}

TEST(CPSceneTest, TheSceneNamesTheListFileBesideIt) {
  testsupport::TempDir dir;
  std::ofstream(dir / "promoted.json")
      << R"({"entries": [{"clip": "v.mp4", "gameKey": "k", "aos_downloadURL": "https://example.com/k"}]})";
  // The scene mixes engine types such as VideoPlayer with the game's CrossPromotion, so both sets
  // have to be registered before it is loaded.
  engine::ComponentRegistry registry;
  engine::RegisterEngineComponents(registry);
  RegisterGameComponents(registry);
  engine::AssetLibrary assets;
  // Writes the scene anew with the given list name spliced between two raw strings; everything
  // else stays the same, so the name alone decides whether the load succeeds.
  auto write = [&](const std::string& listFile) {
    std::ofstream(dir / "scene.json")
        << R"([{"name": "Panel", "components": [{"type": "RectTransform"}],
      "children": [{"name": "Video", "components": [{"type": "VideoPlayer", "isLooping": true}]},
                   {"name": "Screen", "components": [{"type": "Image"}]}]},
      {"name": "CP", "components": [{"type": "CrossPromotion", "_cpListFile": ")" +
               listFile + R"(",
        "_videoPlayer": "Panel/Video", "_playerRect": "Panel", "_screen": "Panel/Screen#Image"}]}])";
  };
  {
    write("promoted.json");
    engine::Scene scene;
    auto roots = engine::LoadScene(scene, dir / "scene.json", registry, assets);
    ASSERT_TRUE(roots) << roots.Error().message;
    auto* cp = scene.Find("CP")->GetComponent<CrossPromotion>();
    ASSERT_NE(cp, nullptr);
    ASSERT_EQ(cp->_cpList.size(), 1u);
    EXPECT_EQ(cp->_cpList[0].clip.file, (dir / "v.mp4").string());
    EXPECT_NE(cp->_videoPlayer.Get(), nullptr);
    EXPECT_NE(cp->_screen.Get(), nullptr);
  }
  // A name that climbs out of the scene's folder and a name with no file behind it must both fail
  // the whole scene load, with the field named in the error.
  for (const char* bad : {"../promoted.json", "missing.json"}) {
    write(bad);
    // A fresh scene for each case keeps objects from an earlier load from playing a part.
    engine::Scene scene;
    auto roots = engine::LoadScene(scene, dir / "scene.json", registry, assets);
    ASSERT_FALSE(roots) << bad;
    EXPECT_NE(roots.Error().message.find("_cpListFile"), std::string::npos)
        << roots.Error().message;
  }
}

}  // namespace
}  // namespace game
