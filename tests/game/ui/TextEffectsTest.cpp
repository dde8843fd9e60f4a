/*
 * Steps a scene at sixty frames a second and checks the colour, offset, scale or position that
 * four text effects leave on their objects. The base fixture owns the scene and builds objects
 * from JSON. Three derived fixtures build theirs inactive, so a test's first SetActive(true) is
 * the first showing, while the FlipText tests build a live label and start it with EffectText.
 * Time moves only through Frames and Run, so a check right after a showing sees what the showing
 * itself set, before a tween has advanced.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/EngineComponents.h"
#include "engine/assets/AssetLibrary.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneFile.h"
#include "engine/core/Json.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/compose/GameComponents.h"
#include "game/ui/BlinkTextUI.h"
#include "game/ui/DropDownTextUI.h"
#include "game/ui/FlipText.h"
#include "game/ui/ScaleUpTextUI.h"

namespace game {
namespace {

// The durations used below are whole numbers of these steps: 0.1 s is 6 frames, 0.15 s is 9 and
// 0.9 s is 54.
constexpr float kFrame = 1.0f / 60.0f;

// Objects built from designer JSON with the real registrations, so that fields are in place
// before the first showing, as in the scene.
class TextEffectsTest : public ::testing::Test {
 protected:
  // Registration has to come before Build, which looks up component types in registry_; a derived
  // SetUp therefore calls this one first.
  void SetUp() override {
    engine::RegisterEngineComponents(registry_);
    RegisterGameComponents(registry_);
    engine::TweenSystem::Of(scene_);
  }

  // Returns the first root only, though several may be built and brought to life. The checks are
  // EXPECT because gtest's fatal ASSERT works only in functions returning void. Repeated calls add
  // to the same scene.
  engine::Object& Build(const std::string& json) {
    auto document = engine::ParseJson(json, "test");
    EXPECT_TRUE(document) << document.Error().message;
    auto roots = engine::BuildScene(scene_, *document, "test", registry_, assets_);
    EXPECT_TRUE(roots) << roots.Error().message;
    for (engine::Object* root : *roots) scene_.BringToLife(*root);
    return *roots->front();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene_.Frame(kFrame);
  }
  // The added half rounds to the nearest frame: 0.1 s divided by kFrame may come out just under 6,
  // and plain truncation would then run 5 frames.
  void Run(float seconds) { Frames(static_cast<int>(seconds / kFrame + 0.5f)); }
  // Hidden and shown again at once: the component's showing hook runs again.
  static void Reshow(engine::Object& object) {
    // No frame runs between the two calls, so a tween left from the earlier showing cannot advance
    // in the gap.
    object.SetActive(false);
    object.SetActive(true);
  }

  // Members are destroyed in reverse order, so the scene goes first, while the registry and assets
  // its objects were built from still exist.
  engine::ComponentRegistry registry_;
  engine::AssetLibrary assets_;
  engine::Scene scene_;
};

// A tolerance of 0 demands exact equality, which the blink test uses to check that a saved colour
// is restored unchanged.
void ExpectNear(const glm::vec4& got, const glm::vec4& want, float tolerance) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "component " << i;
}
void ExpectNear(const glm::vec3& got, const glm::vec3& want, float tolerance) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "component " << i;
}

// ---- BlinkTextUI ----

class BlinkTextTest : public TextEffectsTest {
 protected:
  void SetUp() override {
    TextEffectsTest::SetUp();
    hint_ = &Build(R"([{"name": "Hint", "active": false, "components": [
        {"type": "Text", "color": [0.2, 0.4, 0.6, 0.9]},
        {"type": "BlinkTextUI", "_target": "Hint#Text"}]}])");
    text_ = hint_->GetComponent<engine::Text>();
  }
  // Repeats the colour in the JSON above; change the two together.
  const glm::vec4 origin_{0.2f, 0.4f, 0.6f, 0.9f};
  engine::Object* hint_ = nullptr;
  engine::Text* text_ = nullptr;
};

// The rows must be in ascending time, since the scene only runs forward by the difference to the
// previous row. One cycle is 0.9 s down and 0.9 s up, so 0.45 and 1.35 fall mid-fade, and 9.0 is
// five whole cycles, where accumulated drift would show.
TEST_F(BlinkTextTest, PulsesToSixTenthsAndBackEveryOnePointEightSeconds) {
  struct Case {
    float at;     // seconds after the showing
    float alpha;  // < 0: strictly between 0.6 and the resting alpha
  };
  hint_->SetActive(true);
  float now = 0;
  for (const Case& c : {Case{0.0f, 0.9f}, Case{0.45f, -1}, Case{0.9f, 0.6f}, Case{1.35f, -1},
                        Case{1.8f, 0.9f}, Case{2.7f, 0.6f}, Case{3.6f, 0.9f}, Case{9.0f, 0.9f}}) {
    SCOPED_TRACE(::testing::Message() << "t = " << c.at);
    Run(c.at - now);
    now = c.at;
    EXPECT_NEAR(text_->color.r, origin_.r, 1e-4f);
    EXPECT_NEAR(text_->color.g, origin_.g, 1e-4f);
    EXPECT_NEAR(text_->color.b, origin_.b, 1e-4f);
    if (c.alpha < 0) {
      EXPECT_GT(text_->color.a, 0.6f + 1e-3f);
      EXPECT_LT(text_->color.a, 0.9f - 1e-3f);
    } else {
      EXPECT_NEAR(text_->color.a, c.alpha, 1e-3f);
    }
  }
}

TEST_F(BlinkTextTest, ShownAgainMidBlinkStartsFromTheSavedColour) {
  hint_->SetActive(true);
  Run(0.5f);
  hint_->SetActive(false);
  const float hiddenAt = text_->color.a;
  EXPECT_LT(hiddenAt, 0.85f);
  // The blink is now 0.7 s old, still short of its turn at 0.9 s, so if it goes on while hidden
  // the alpha must be lower than before.
  Run(0.2f);
  EXPECT_LT(text_->color.a, hiddenAt) << "hiding does not stop the blink";
  // Differs from the saved colour in all four channels, so one that was not restored would be
  // noticed.
  text_->color = glm::vec4(1, 0, 0, 1);  // a designer change after the first showing
  hint_->SetActive(true);
  ExpectNear(text_->color, origin_, 0.0f);
  EXPECT_EQ(engine::TweenSystem::Of(scene_).ActiveCount(), 1u) << "the old blink is gone";
  Run(0.9f);
  EXPECT_NEAR(text_->color.a, 0.6f, 1e-3f) << "a whole fade from the saved colour";
  Run(0.9f);
  ExpectNear(text_->color, origin_, 1e-3f);
}

// ---- DropDownTextUI ----

class DropDownTextTest : public TextEffectsTest {
 protected:
  void SetUp() override {
    TextEffectsTest::SetUp();
    title_ = &Build(R"([{"name": "Title", "active": false, "components": [
        {"type": "RectTransform", "offset": [30, -200]},
        {"type": "Text", "text": "NEXT"},
        {"type": "DropDownTextUI", "_target": "Title#RectTransform"}]}])");
    rect_ = title_->GetComponent<engine::RectTransform>();
  }
  // Must match the offset in the JSON; it is the place the title rests at.
  const glm::vec2 origin_{30, -200};
  engine::Object* title_ = nullptr;
  engine::RectTransform* rect_ = nullptr;
};

TEST_F(DropDownTextTest, RisesFiftyUnitsIntoItsPlaceOverTwoTenths) {
  title_->SetActive(true);
  EXPECT_EQ(rect_->offset, origin_ + glm::vec2(0, 50)) << "50 below its place (y runs down)";
  Run(0.1f);
  EXPECT_EQ(rect_->offset.x, origin_.x);
  // After 6 of 12 frames y must lie between -199 and -151, on the way from -150 to -200. The wide
  // range leaves the easing curve open.
  EXPECT_LT(rect_->offset.y, origin_.y + 50 - 1);
  EXPECT_GT(rect_->offset.y, origin_.y + 1);
  Run(0.1f);
  EXPECT_NEAR(rect_->offset.y, origin_.y, 1e-3f);
  Run(0.5f);
  EXPECT_NEAR(rect_->offset.y, origin_.y, 1e-3f);
  EXPECT_EQ(title_->GetLocalPosition(), glm::vec3(0)) << "the rise moves the anchored position";
}

TEST_F(DropDownTextTest, QuickRepeatedShowingsEndExactlyAtTheRestingPlace) {
  title_->SetActive(true);
  Run(0.3f);
  // The rise lasts 12 frames, so the gaps cover no progress, interruption midway, one frame short
  // of the end, the exact end and long after. Taking the resting place from the current offset
  // would shift it after an interrupted rise.
  for (int framesBetween : {0, 1, 3, 6, 11, 12, 30}) {
    SCOPED_TRACE(::testing::Message() << framesBetween << " frames between showings");
    Reshow(*title_);
    Frames(framesBetween);
    Reshow(*title_);
    EXPECT_EQ(rect_->offset, origin_ + glm::vec2(0, 50));
    Run(0.2f);
    EXPECT_NEAR(rect_->offset.x, origin_.x, 1e-4f);
    EXPECT_NEAR(rect_->offset.y, origin_.y, 1e-3f);
  }
}

TEST_F(DropDownTextTest, ADesignerMoveAfterTheFirstShowingIsUndoneAtTheNext) {
  title_->SetActive(true);
  Run(0.2f);
  title_->SetActive(false);
  rect_->offset = {400, 400};
  title_->SetActive(true);
  EXPECT_EQ(rect_->offset, origin_ + glm::vec2(0, 50));
  Run(0.2f);
  EXPECT_NEAR(rect_->offset.y, origin_.y, 1e-3f);
}

TEST_F(DropDownTextTest, TheRiseAddsToOtherMovesOfTheSameRectangle) {
  title_->SetActive(true);
  engine::RectTransform* rect = rect_;
  // Both tweens drive the same offset during the same 0.2 s. The result must be x = 30 + 100 = 130
  // and y = -200; a rise that wrote absolute offsets would wipe out the sideways move.
  engine::TweenSystem::Of(scene_)
      .DoVec2([rect] { return rect->offset; }, [rect](glm::vec2 o) { rect->offset = o; },
              glm::vec2(100, 0), 0.2f, rect)
      .SetRelative()
      .SetAdditive();
  Run(0.2f);
  EXPECT_NEAR(rect_->offset.x, origin_.x + 100, 1e-3f);
  EXPECT_NEAR(rect_->offset.y, origin_.y, 1e-3f);
}

// ---- ScaleUpTextUI ----

class ScaleUpTextTest : public TextEffectsTest {
 protected:
  void SetUp() override {
    TextEffectsTest::SetUp();
    count_ = &Build(R"([{"name": "Count", "active": false, "scale": [1, 2, 0.5], "components": [
        {"type": "Text", "text": "3"},
        {"type": "ScaleUpTextUI", "_target": "Count#Text"}]}])");
  }
  const glm::vec3 origin_{1, 2, 0.5f};
  // Growth is added to each axis, giving (1.3, 2.3, 0.8). The uneven starting scale tells this
  // apart from multiplying by 1.3, which would give (1.3, 2.6, 0.65).
  const glm::vec3 grown_ = origin_ + glm::vec3(0.3f);
  engine::Object* count_ = nullptr;
};

TEST_F(ScaleUpTextTest, GrowsByThreeTenthsOverTwoTenthsAndStays) {
  count_->SetActive(true);
  EXPECT_EQ(count_->GetLocalScale(), origin_);
  Run(0.1f);
  EXPECT_GT(count_->GetLocalScale().x, origin_.x + 1e-3f);
  EXPECT_LT(count_->GetLocalScale().x, grown_.x - 1e-3f);
  Run(0.1f);
  ExpectNear(count_->GetLocalScale(), grown_, 1e-5f);
  Run(1.0f);
  ExpectNear(count_->GetLocalScale(), grown_, 1e-5f);
}

TEST_F(ScaleUpTextTest, AnyNumberOfShowingsEndsAtTheSavedScalePlusThreeTenths) {
  for (int framesBetween : {0, 1, 3, 6, 12, 30}) {
    SCOPED_TRACE(::testing::Message() << framesBetween << " frames between showings");
    // The peak is sampled after each frame because an overshoot from overlapping growths could be
    // gone by the final check. Y is watched as the largest axis.
    float largest = 0;
    for (int showing = 0; showing < 5; ++showing) {
      Reshow(*count_);
      for (int f = 0; f < framesBetween; ++f) {
        Frames(1);
        largest = std::max(largest, count_->GetLocalScale().y);
      }
    }
    // Twenty frames outlast the 12-frame growth, so the last showing has finished even when the
    // gap was 0.
    for (int f = 0; f < 20; ++f) {
      Frames(1);
      largest = std::max(largest, count_->GetLocalScale().y);
    }
    EXPECT_LE(largest, grown_.y + 1e-5f) << "never more than the saved scale + 0.3";
    ExpectNear(count_->GetLocalScale(), grown_, 1e-5f);
  }
}

TEST_F(ScaleUpTextTest, ADesignerScaleAfterTheFirstShowingIsUndoneAtTheNext) {
  count_->SetActive(true);
  Run(0.2f);
  count_->SetActive(false);
  count_->SetLocalScale(glm::vec3(5));
  count_->SetActive(true);
  EXPECT_EQ(count_->GetLocalScale(), origin_);
  Run(0.2f);
  ExpectNear(count_->GetLocalScale(), grown_, 1e-5f);
}

// ---- FlipText ----

class FlipTextTest : public TextEffectsTest {
 protected:
  // A label under a scaled, moved holder, so that its world rise differs from a local one.
  FlipText& NewLabel() {
    // With the holder at (5, 5) and scale 2, the label starts at world (25, 805). A world rise of
    // 100 is only 50 in local units, so moving the local position by 100 would fail the test.
    engine::Object& holder = Build(R"([{"name": "Holder", "position": [5, 5, 0], "scale": 2,
      "children": [{"name": "Flip", "position": [10, 400, 0],
        "components": [{"type": "FlipText", "_text": "Holder/Flip/Main#Text",
                        "_outerText": "Holder/Flip/Outer#Text"}],
        "children": [
          {"name": "Outer", "components": [{"type": "Text", "color": [0, 0, 0, 1]}]},
          {"name": "Main", "components": [{"type": "Text", "color": [1, 1, 1, 1]}]}]}]}])");
    return *holder.Find("Flip")->GetComponent<FlipText>();
  }
};

TEST_F(FlipTextTest, TheLabelSaysTheCountAndGrowsWithIt) {
  struct Case {
    int cnt;
    float scale;
  };
  // The expected scale is 0.5 + 0.1 per count, held within 0.7 and 1.3: 5 gives 1.0, 2 and below
  // stay at 0.7, 8 and above at 1.3.
  for (const Case& c :
       {Case{-4, 0.7f}, Case{0, 0.7f}, Case{1, 0.7f}, Case{2, 0.7f}, Case{3, 0.8f}, Case{5, 1.0f},
        Case{7, 1.2f}, Case{8, 1.3f}, Case{10, 1.3f}, Case{250, 1.3f}}) {
    SCOPED_TRACE(::testing::Message() << "count " << c.cnt);
    FlipText& label = NewLabel();
    label.EffectText(c.cnt);
    const std::string words = "FLIP +" + std::to_string(c.cnt);
    EXPECT_EQ(label._text->text, words);
    EXPECT_EQ(label._outerText->text, words);
    ExpectNear(label.GetObject().GetLocalScale(), glm::vec3(c.scale), 1e-6f);
    EXPECT_NEAR(FlipText::ScaleFor(c.cnt), c.scale, 1e-6f);
  }
}

TEST_F(FlipTextTest, RisesAHundredThenFadesItsMainTextAndIsGoneAtOnePointOne) {
  FlipText& label = NewLabel();
  engine::Object& object = label.GetObject();
  // Reads as null once the object is removed. The plain references here dangle from then on, so
  // after the last frames only this handle may be used.
  const engine::Ref<engine::Object> alive(&object);
  engine::Text& main = *label._text;
  engine::Text& outer = *label._outerText;
  const glm::vec3 start = object.GetWorldPosition();
  label.EffectText(4);

  Run(0.4f);
  EXPECT_LT(object.GetWorldPosition().y, start.y - 1);
  EXPECT_GT(object.GetWorldPosition().y, start.y - 99);
  Run(0.4f);
  ExpectNear(object.GetWorldPosition(), start - glm::vec3(0, 100, 0), 1e-3f);  // y runs down
  EXPECT_NEAR(main.color.a, 1.0f, 1e-3f) << "the fade starts once the rise is done";
  Run(0.15f);
  EXPECT_GT(main.color.a, 0.01f);
  EXPECT_LT(main.color.a, 0.99f);
  EXPECT_EQ(outer.color.a, 1.0f) << "the outer text never fades";
  // Eight frames, making 24 + 24 + 9 + 8 = 65 in all, one short of the 66 that make 1.1 s. The two
  // frames further down pass that point with one to spare.
  Run(0.15f - kFrame);
  ASSERT_TRUE(alive.Get()) << "still there just before 1.1 s";
  EXPECT_EQ(outer.color.a, 1.0f);
  ExpectNear(object.GetWorldPosition(), start - glm::vec3(0, 100, 0), 1e-3f);
  Frames(2);
  EXPECT_FALSE(alive.Get()) << "removed at 1.1 s";
}

}  // namespace
}  // namespace game
