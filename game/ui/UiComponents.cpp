/*
 * Ties the UI components to the names and field keys under which designer data refers to them.
 * Each registration pairs a component type with a function that receives an instance and a reader,
 * and copies the data into the instance's fields. References to other objects or components go
 * through ReadRef, plain values through Read, and Check states the range a value must keep. The
 * registrations share no state, so their order here carries no meaning between them.
 */
#include "game/GameComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ui/BlinkTextUI.h"
#include "game/ui/CommonUI.h"
#include "game/ui/ConfettiUI.h"
#include "game/ui/DarkBalloonHint.h"
#include "game/ui/DropDownTextUI.h"
#include "game/ui/FlipText.h"
#include "game/ui/GameLoadingUI.h"
#include "game/ui/InGameUI.h"
#include "game/ui/LobbyUI.h"
#include "game/ui/MissPuffUI.h"
#include "game/ui/MissionBoxUI.h"
#include "game/ui/PanelOpenUI.h"
#include "game/ui/PressFeedbackUI.h"
#include "game/ui/ResultUI.h"
#include "game/ui/ScaleUpTextUI.h"
#include "game/ui/SettingsUI.h"
#include "game/ui/StageProgress.h"
#include "game/ui/TextLayersUI.h"
#include "game/ui/ThrowHint.h"
#include "game/ui/ToggleButtonUI.h"

namespace game {

// A new UI component needs an entry here, and a new designer field needs a line in its component's
// function, or nothing here fills it. The key strings are what the data is matched by: a member
// can be renamed freely, while a changed key no longer matches data written with the old one.
void RegisterUiComponents(engine::ComponentRegistry& registry) {
  // Registered with an empty reader: the component has no designer fields to fill, but its name
  // still has to be known.
  registry.Register<ConfettiUI>("ConfettiUI", [](ConfettiUI&, engine::FieldReader&) {});
  registry.Register<PressFeedbackUI>("PressFeedbackUI",
                                     [](PressFeedbackUI&, engine::FieldReader&) {});
  registry.Register<PanelOpenUI>("PanelOpenUI", [](PanelOpenUI& c, engine::FieldReader& r) {
    r.ReadRef("_dim", c._dim);
    r.Read("_dimAlpha", c._dimAlpha);
    // Placed after the read so that it tests the loaded value. Both ends are allowed: 0 and 1
    // pass, 1.2 does not.
    r.Check(c._dimAlpha >= 0 && c._dimAlpha <= 1, "_dimAlpha", "must be between 0 and 1");
  });
  registry.Register<GameLoadingUI>("GameLoadingUI", [](GameLoadingUI& c, engine::FieldReader& r) {
    r.ReadRef("_logoImage", c._logoImage);
    r.ReadRef("_panel", c._panel);
    r.Read("_loadingTime", c._loadingTime);
    // Zero is accepted; only a negative time is reported.
    r.Check(c._loadingTime >= 0, "_loadingTime", "must not be negative");
  });
  registry.Register<CommonUI>(
      "CommonUI", [](CommonUI& c, engine::FieldReader& r) { r.ReadRef("_progress", c._progress); });
  registry.Register<StageProgress>("StageProgress", [](StageProgress& c, engine::FieldReader& r) {
    r.ReadRef("_fromStage", c._fromStage);
    r.ReadRef("_toStage", c._toStage);
    r.ReadRef("_fromImage", c._fromImage);
    r.ReadRef("_toImage", c._toImage);
    // Each segment is bound twice, as a rectangle and as an image, so the two keys with the same
    // number belong together.
    r.ReadRef("_progress_1", c._progress_1);
    r.ReadRef("_progress_image_1", c._progress_image_1);
    r.ReadRef("_progress_2", c._progress_2);
    r.ReadRef("_progress_image_2", c._progress_image_2);
  });
  registry.Register<InGameUI>("InGameUI", [](InGameUI& c, engine::FieldReader& r) {
    r.ReadRef("_celebration", c._celebration);
    // The sprites are values of the component itself, hence Read, while the scene objects around
    // them are references.
    r.Read("_celebrationSprites", c._celebrationSprites);
    r.Read("_oneshotSprite", c._oneshotSprite);
    r.ReadRef("_nextStageTitle", c._nextStageTitle);
    r.ReadRef("_comboText", c._comboText);
  });
  registry.Register<DarkBalloonHint>("DarkBalloonHint",
                                     [](DarkBalloonHint& c, engine::FieldReader& r) {
                                       r.ReadRef("_label", c._label);
                                       r.ReadRef("_backdrop", c._backdrop);
                                       r.ReadRef("_text", c._text);
                                       r.ReadRef("_rings", c._rings);
                                     });
  registry.Register<ThrowHint>("ThrowHint", [](ThrowHint& c, engine::FieldReader& r) {
    r.ReadRef("_root", c._root);
    r.ReadRef("_hand", c._hand);
    r.ReadRef("_handImage", c._handImage);
    r.ReadRef("_caption", c._caption);
    // May be left unset: the hint tests the ring for null before each use and then animates the
    // hand alone.
    r.ReadRef("_ring", c._ring);
  });
  registry.Register<MissPuffUI>(
      "MissPuffUI", [](MissPuffUI& c, engine::FieldReader& r) { r.ReadRef("_puff", c._puff); });
  registry.Register<MissionBoxUI>("MissionBoxUI", [](MissionBoxUI& c, engine::FieldReader& r) {
    r.ReadRef("_title", c._title);
    r.ReadRef("_score", c._score);
    r.ReadRef("_succesImage", c._succesImage);
    r.ReadRef("_failImage", c._failImage);
  });
  registry.Register<ResultUI>("ResultUI", [](ResultUI& c, engine::FieldReader& r) {
    r.ReadRef("_fanfare", c._fanfare);
    r.ReadRef("_successPanel", c._successPanel);
    r.ReadRef("_failPanel", c._failPanel);
    r.ReadRef("_bg", c._bg);
    r.ReadRef("_skipButton", c._skipButton);
    r.ReadRef("_stageValue", c._stageValue);
    r.ReadRef("_dartsValue", c._dartsValue);
    r.ReadRef("_comboValue", c._comboValue);
    r.ReadRef("_star1", c._star1);
    r.ReadRef("_star2", c._star2);
    r.ReadRef("_star3", c._star3);
    r.ReadRef("_nextLabel", c._nextLabel);
    r.ReadRef("_rays", c._rays);
    // The two star keys differ from their members, which sit inside the nested StarThresholds.
    r.Read("_threeStarsDartsPerBalloon", c._starThresholds.threeStars);
    r.Read("_twoStarsDartsPerBalloon", c._starThresholds.twoStars);
    // With 0 the allowance would be 0 darts for any number of balloons, so a clear that took even
    // one dart could not earn three stars.
    r.Check(c._starThresholds.threeStars > 0, "_threeStarsDartsPerBalloon", "must be above 0");
    // Needs both values read first. StarsFor tests three stars before two, so a lower second
    // threshold would make two stars unreachable: with 0.9 and 0.6 over 10 balloons, 9 darts earn
    // three stars and 10 darts drop straight to one. Equal values pass the check, and then no
    // clear earns exactly two.
    r.Check(c._starThresholds.twoStars >= c._starThresholds.threeStars, "_twoStarsDartsPerBalloon",
            "must not be below _threeStarsDartsPerBalloon");
    r.Read("_starEarnedColor", c._starEarnedColor);
    r.Read("_starMissedColor", c._starMissedColor);
  });
  // The lobby, the second settings panel and their switches.
  registry.Register<LobbyUI>("LobbyUI", [](LobbyUI& c, engine::FieldReader& r) {
    r.ReadRef("_settingsPanel", c._settingsPanel);
    r.ReadRef("_soundSettingBtn", c._soundSettingBtn);
    r.ReadRef("_hapticSettingBtn", c._hapticSettingBtn);
    r.ReadRef("_bestStar1", c._bestStar1);
    r.ReadRef("_bestStar2", c._bestStar2);
    r.ReadRef("_bestStar3", c._bestStar3);
    // The same keys as the result screen's, but separate fields: a colour changed for one
    // component does not change the other.
    r.Read("_starEarnedColor", c._starEarnedColor);
    r.Read("_starMissedColor", c._starMissedColor);
  });
  // Only the objects come from the data; the two colours and the slide time are fixed in the
  // class. Without the ball or the wanted mark, a draw does nothing.
  registry.Register<ToggleButtonUI>("ToggleButtonUI",
                                    [](ToggleButtonUI& c, engine::FieldReader& r) {
                                      r.ReadRef("_activeBallPos", c._activeBallPos);
                                      r.ReadRef("_inActiveBallPos", c._inActiveBallPos);
                                      r.ReadRef("_ball", c._ball);
                                    });
  registry.Register<SettingsUI>("SettingsUI", [](SettingsUI& c, engine::FieldReader& r) {
    // A switch left unset is simply not drawn, while its button still flips the hub's value.
    r.ReadRef("_soundSetting", c._soundSetting);
    r.ReadRef("_hapticSetting", c._hapticSetting);
  });
  // Text effects.
  registry.Register<TextLayersUI>("TextLayersUI", [](TextLayersUI&, engine::FieldReader&) {});
  registry.Register<BlinkTextUI>("BlinkTextUI", [](BlinkTextUI& c, engine::FieldReader& r) {
    r.ReadRef("_target", c._target);
  });
  registry.Register<DropDownTextUI>(
      "DropDownTextUI",
      [](DropDownTextUI& c, engine::FieldReader& r) { r.ReadRef("_target", c._target); });
  // The starting scale is not a designer field, as the component takes it from the text at its
  // first showing.
  registry.Register<ScaleUpTextUI>("ScaleUpTextUI", [](ScaleUpTextUI& c, engine::FieldReader& r) {
    r.ReadRef("_target", c._target);
  });
  registry.Register<FlipText>("FlipText", [](FlipText& c, engine::FieldReader& r) {
    r.ReadRef("_text", c._text);
    r.ReadRef("_outerText", c._outerText);
  });
}

}  // namespace game
