/*
 * Checks Template, which loads one JSON file describing a tree of objects and builds any number of
 * copies of it in a Scene. Load reports every mistake up front, as a single line naming the file,
 * the object and the field. Instantiate returns a live copy, while BuildDormant returns one that
 * waits for the scene's BringToLife. The tests compare copies with the text they came from, and
 * use a log written by the injector and the creation hooks to check order.
 */
#include "engine/assets/Template.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "AssetTestTypes.h"

namespace engine {
namespace {

using namespace assettest;

// A balloon: a root with a spinner that points at its tip, a body, a tip, an inactive child.
constexpr const char* kBalloon = R"({
  "name": "Balloon", "layer": 11, "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": 2,
  "components": [
    {"type": "Spinner", "speed": 4, "target": "Body/Tip", "tip": "Body/Tip#Tip", "material": "mat_red"},
    {"type": "Spinner", "speed": 5, "enabled": false, "tip": "Body/Tip", "material": null}
  ],
  "children": [
    {"name": "Body", "position": [0, 0.5, 0], "scale": [1, 2, 1],
     "children": [{"name": "Tip", "layer": 4, "components": [{"type": "Tip", "sharpness": 3}]}]},
    {"name": "Ghost", "active": false, "components": [{"type": "Tip"}]}
  ]
})";

class TemplateTest : public ::testing::Test {
 protected:
  // The material must be registered before any load, because kBalloon names "mat_red" and an
  // unknown asset id makes the load fail.
  TemplateTest() {
    RegisterTestComponents(registry);
    assets.Register<Material>("mat_red", std::make_shared<const Material>(Material{"red"}));
  }

  // Writes the text to the temporary folder and loads it under the id "balloon". It uses EXPECT
  // because gtest's ASSERT macros need a function returning void. A failed load therefore returns
  // null after recording the message, and callers assert on the pointer before using it.
  std::shared_ptr<const Template> Load(const std::string& text,
                                       const std::string& file = "balloon.json") {
    LoadResult<std::shared_ptr<const Template>> loaded =
        Template::Load(dir.Write(file, text), "balloon", registry, assets);
    EXPECT_TRUE(loaded) << loaded.Error().message;
    return loaded ? *loaded : nullptr;
  }

  TempDir dir;
  ComponentRegistry registry;
  AssetLibrary assets;
  std::vector<std::string> log;  // outlives the scene, whose teardown may still log
};

TEST_F(TemplateTest, CopiesAreIndependentAndTheirReferencesPointIntoThemselves) {
  const auto balloon = Load(kBalloon);
  ASSERT_TRUE(balloon);
  Scene scene;
  Object& a = balloon->Instantiate(scene);
  Object& b = balloon->Instantiate(scene);
  ASSERT_NE(&a, &b);
  Object* tipA = a.Find("Body/Tip");
  Object* tipB = b.Find("Body/Tip");
  ASSERT_TRUE(tipA && tipB);
  ASSERT_NE(tipA, tipB);

  const Spinner* spinnerA = a.GetComponent<Spinner>();
  const Spinner* spinnerB = b.GetComponent<Spinner>();
  // Both copies come from the same path text, "Body/Tip", yet each handle must lead to the Tip
  // object inside its own tree. Resolving the path once and sharing the result would make these
  // two equal.
  EXPECT_EQ(spinnerA->target.Get(), tipA);
  EXPECT_EQ(spinnerB->target.Get(), tipB);
  EXPECT_EQ(spinnerA->tip.Get(), tipA->GetComponent<Tip>());
  EXPECT_EQ(spinnerB->tip.Get(), tipB->GetComponent<Tip>());
  // Assets are shared rather than copied: the field holds the same pointer as the library.
  EXPECT_EQ(spinnerA->material, assets.Find<Material>("mat_red"));
  EXPECT_EQ(tipA->GetComponent<Tip>()->sharpness, 3);

  // Changing or destroying one copy leaves the other as the template made it.
  a.GetComponent<Spinner>()->speed = 100;
  tipA->SetLocalPosition({9, 9, 9});
  scene.Destroy(a);
  // The first copy is gone after this, so a, tipA and spinnerA must not be used again. The checks
  // below read the second copy and a new one.
  scene.Frame(1 / 60.f);
  EXPECT_EQ(spinnerB->speed, 4);
  EXPECT_EQ(spinnerB->target.Get(), tipB);
  EXPECT_EQ(tipB->GetLocalPosition(), glm::vec3(0));
  // A fresh copy still has speed 4 although the first was set to 100, so writing to a copy does
  // not reach the template.
  EXPECT_EQ(balloon->Instantiate(scene).GetComponent<Spinner>()->speed, 4);
}

TEST_F(TemplateTest, ComponentsComeInFileOrderWithTheirOwnEnabledFlags) {
  const auto balloon = Load(kBalloon);
  ASSERT_TRUE(balloon);
  Scene scene;
  Object& copy = balloon->Instantiate(scene);
  ASSERT_EQ(copy.GetComponents().size(), 2u);
  // The casts are unchecked and rely on both root components in kBalloon being Spinners. The size
  // assertion above keeps index 1 in range.
  const auto& first = static_cast<const Spinner&>(*copy.GetComponents()[0]);
  const auto& second = static_cast<const Spinner&>(*copy.GetComponents()[1]);
  EXPECT_EQ(first.speed, 4);
  EXPECT_TRUE(first.IsEnabled());
  EXPECT_EQ(second.speed, 5);
  EXPECT_FALSE(second.IsEnabled());
  // IsEnabled reads the component's own flag, while IsActiveAndEnabled also depends on its object
  // being active. The root is active here, so the flag alone makes this false.
  EXPECT_FALSE(second.IsActiveAndEnabled());
  EXPECT_EQ(second.material, nullptr);                                      // null: no asset
  EXPECT_EQ(second.tip.Get(), copy.Find("Body/Tip")->GetComponent<Tip>());  // first Tip there
  EXPECT_EQ(copy.GetChildren()[0]->GetName(), "Body");
  EXPECT_EQ(copy.GetChildren()[1]->GetName(), "Ghost");
}

TEST_F(TemplateTest, InjectionRunsOnTheWholeTreeBeforeAnyCreationHook) {
  const auto balloon = Load(kBalloon);
  ASSERT_TRUE(balloon);
  Scene scene;
  scene.SetInjector(LoggingInjector(log));
  Object& parent = scene.CreateObject("Holder");
  // The log gets one entry per component, not per object: Balloon appears twice for its two
  // Spinners, while Holder and Body have no components and leave no entry.
  balloon->Instantiate(scene, &parent);
  // The disabled spinner is injected and created (only its enabling waits); the inactive
  // Ghost's Tip is injected, and created only when Ghost becomes active.
  EXPECT_EQ(log, (std::vector<std::string>{"inject:Balloon", "inject:Balloon", "inject:Tip",
                                           "inject:Ghost", "create:Balloon", "create:Balloon",
                                           "create:Tip"}));
  log.clear();
  // The path starts at the parent's children, so Holder itself is not part of it. The creation
  // hook runs inside SetActive, with no frame in between, and the Tip is not injected a second
  // time.
  parent.Find("Balloon/Ghost")->SetActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"create:Ghost"}));
}

TEST_F(TemplateTest, BuildDormantWaitsForBringToLife) {
  const auto balloon = Load(kBalloon);
  ASSERT_TRUE(balloon);
  Scene scene;
  scene.SetInjector(LoggingInjector(log));
  Object& copy = balloon->BuildDormant(scene);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(copy.GetComponent<Spinner>()->target.Get(), copy.Find("Body/Tip"));  // already resolved
  scene.BringToLife(copy);
  // Seven is four injections (two Spinners, the Tip under Body, Ghost's Tip) plus three creations,
  // since the inactive Ghost's Tip is not created yet.
  EXPECT_EQ(log.size(), 7u);
}

TEST_F(TemplateTest, TransformLayerAndActiveComeFromTheFile) {
  const auto balloon = Load(kBalloon);
  ASSERT_TRUE(balloon);
  Scene scene;
  Object& copy = balloon->Instantiate(scene);
  EXPECT_EQ(copy.GetParent(), nullptr);
  EXPECT_EQ(copy.GetLayer(), 11);
  EXPECT_EQ(copy.GetLocalPosition(), glm::vec3(1, 2, 3));
  EXPECT_EQ(copy.GetLocalScale(), glm::vec3(2));
  const glm::vec3 forward = copy.Forward();
  // A turn of 90 degrees about y carries +z, the unrotated forward, onto +x. The comparison has a
  // tolerance because the cosine of 90 degrees does not come out as an exact zero in floating
  // point.
  EXPECT_NEAR(forward.x, 1, 1e-6);
  EXPECT_NEAR(forward.z, 0, 1e-6);
  Object* body = copy.Find("Body");
  EXPECT_EQ(body->GetLocalScale(), glm::vec3(1, 2, 1));
  // Layers are not inherited: Body gives none and gets 0 although its parent is on layer 11, and
  // Tip has its own 4.
  EXPECT_EQ(body->GetLayer(), 0);
  EXPECT_EQ(copy.Find("Body/Tip")->GetLayer(), 4);
  // World placement derives through the copy's own root: 2 * 0.5 up from (1, 2, 3).
  const glm::vec3 bodyWorld = body->GetWorldPosition();
  EXPECT_NEAR(bodyWorld.y, 3, 1e-5);
  Object* ghost = copy.Find("Ghost");
  // Ghost is off by its own flag, which makes it inactive in the hierarchy too, even though its
  // parent is active. Its sibling branch is unaffected.
  EXPECT_FALSE(ghost->IsActiveSelf());
  EXPECT_FALSE(ghost->IsActiveInHierarchy());
  EXPECT_TRUE(copy.Find("Body/Tip")->IsActiveInHierarchy());

  // Under a parent the copy keeps the template's placement as its local one.
  Object& parent = scene.CreateObject("Parent");
  parent.SetLocalPosition({10, 0, 0});
  Object& child = balloon->Instantiate(scene, &parent);
  EXPECT_EQ(child.GetParent(), &parent);
  EXPECT_EQ(child.GetLocalPosition(), glm::vec3(1, 2, 3));
  // The parent is neither rotated nor scaled, so its position simply adds: 10 + 1 = 11 on x, with
  // y and z unchanged.
  EXPECT_EQ(child.GetWorldPosition(), glm::vec3(11, 2, 3));
}

TEST_F(TemplateTest, ListsOfReferencesAndReferencesToTheRoot) {
  // The list shows three ways to reach a Spinner: a bare path takes the one on that object,
  // "#Spinner" names the type, and "." means the root. An empty target also means the root here,
  // whereas a scene file rejects it. B1 and B2 point at each other, so both must exist before
  // either reference is resolved.
  const auto stage = Load(R"({
    "name": "Stage",
    "components": [{"type": "Stage", "spinners": ["B1", "B2#Spinner", "."], "kind": "Bomb",
                    "colour": "#00FF0080", "counts": [[0, 5], [10, 20]]},
                   {"type": "Spinner", "speed": 1, "target": ""}],
    "children": [
      {"name": "B1", "components": [{"type": "Spinner", "speed": 2, "target": "B2"}]},
      {"name": "B2", "components": [{"type": "Spinner", "speed": 3, "target": "B1"}]}
    ]
  })");
  ASSERT_TRUE(stage);
  Scene scene;
  Object& copy = stage->Instantiate(scene);
  const Stage* s = copy.GetComponent<Stage>();
  ASSERT_EQ(s->spinners.size(), 3u);
  EXPECT_EQ(s->spinners[0].Get(), copy.Find("B1")->GetComponent<Spinner>());
  EXPECT_EQ(s->spinners[1].Get(), copy.Find("B2")->GetComponent<Spinner>());
  EXPECT_EQ(s->spinners[2].Get(), copy.GetComponent<Spinner>());
  EXPECT_EQ(copy.GetComponent<Spinner>()->target.Get(), &copy);
  EXPECT_EQ(copy.Find("B1")->GetComponent<Spinner>()->target.Get(), copy.Find("B2"));
  EXPECT_EQ(s->kind, Kind::Bomb);
  // The colour text holds red, green, blue and alpha as two hex digits each. The last pair, 80, is
  // 128, hence 128 / 255 rather than exactly one half.
  EXPECT_EQ(s->colour, glm::vec4(0, 1, 0, 128 / 255.f));
  EXPECT_FLOAT_EQ(s->counts.Evaluate(10), 20);
  // A destroyed balloon reads empty in the stage's list.
  scene.Destroy(*copy.Find("B1"));
  // The handle empties as soon as Destroy is called, with no frame run since. The entry itself
  // stays in the list, so B2 is still found at index 1.
  EXPECT_EQ(s->spinners[0].Get(), nullptr);
  EXPECT_NE(s->spinners[1].Get(), nullptr);
}

// Every malformed template gives one line: file, object path, field, what is wrong.
TEST_F(TemplateTest, MalformedTemplatesGiveOneLineNamingFileObjectAndField) {
  // The expected text shows how a place is named. Objects go by their path from the root, or by
  // "(root)" and "children[1]" when they have no name. A component goes by its type once that is
  // known, and by "components[0]" while it is not.
  struct Case {
    const char* text;
    const char* error;  // after "<file>: "
  };
  // Limits are tried just outside their range: layer 32 against 0..31, and 3000000000 against a
  // largest 32-bit integer of 2147483647. For assets, "mat_blue" is registered nowhere, while
  // "mat_red" exists but is a Material, which a Stage's balloon cannot take. The quoted values are
  // compact JSON, so [1, 2] in a file reads [1,2] in its message.
  const Case cases[] = {
      {R"({"name": "B", "components": [{"type": "Spinner"}]})",
       "B: Spinner.speed: missing required field"},
      {R"({"name": "B", "children": [{"name": "Body", "components": [{"type": "Spinner", "speed": "big"}]}]})",
       "B/Body: Spinner.speed: expected a number, got \"big\""},
      {R"({"name": "B", "components": [{"type": "Spiner", "speed": 1}]})",
       "B: components[0].type: unknown component type \"Spiner\""},
      {R"({"name": "B", "components": [{"speed": 1}]})",
       "B: components[0].type: missing required field"},
      {R"({"name": "B", "components": [{"type": "Spinner", "speed": 1, "sped": 2}]})",
       "B: Spinner.sped: unknown field (did you mean \"speed\"?)"},
      {R"({"name": "B", "positon": [0, 0, 0]})",
       "B: positon: unknown field (did you mean \"position\"?)"},
      {R"({"name": "B", "components": [{"type": "Spinner", "speed": 1, "target": "Body/Tpi"}],
           "children": [{"name": "Body", "children": [{"name": "Tip"}]}]})",
       "B: Spinner.target: no object at \"Body/Tpi\" (paths run from the template's root, names "
       "joined by \"/\")"},
      {R"({"name": "B", "components": [{"type": "Spinner", "speed": 1, "tip": "Body"}],
           "children": [{"name": "Body"}]})",
       "B: Spinner.tip: \"Body\" has no Tip"},
      {R"({"name": "B", "components": [{"type": "Spinner", "speed": 1, "tip": "#Spinner"}]})",
       "B: Spinner.tip: \"#Spinner\" is a Spinner, not a Tip"},
      {R"({"name": "B", "components": [{"type": "Spinner", "speed": 1, "tip": "#Tip"}]})",
       "B: Spinner.tip: \"\" has no Tip"},
      {R"({"name": "B", "components": [{"type": "Spinner", "speed": 1, "target": "Body#Tip"}]})",
       "B: Spinner.target: takes an object, but \"Body#Tip\" names a component"},
      {R"({"name": "B", "components": [{"type": "Spinner", "speed": 1, "target": 3}]})",
       "B: Spinner.target: expected a reference path, got 3"},
      {R"({"name": "B", "components": [{"type": "Spinner", "speed": 1, "material": "mat_blue"}]})",
       "B: Spinner.material: unknown asset id \"mat_blue\""},
      {R"({"name": "B", "components": [{"type": "Stage", "balloon": "mat_red"}]})",
       "B: Stage.balloon: asset \"mat_red\" is not a engine::Template"},
      {R"({"name": "B", "components": [{"type": "Stage", "spinners": ["Nope"]}]})",
       "B: Stage.spinners[0]: no object at \"Nope\" (paths run from the template's root, names "
       "joined by \"/\")"},
      {R"({"name": "B", "components": [{"type": "Stage", "kind": "Huge"}]})",
       "B: Stage.kind: unknown name \"Huge\" (one of: Basic, Bomb, Dark)"},
      {R"({"name": "B", "layer": 3000000000})",
       "B: layer: out of range for a 32-bit integer, got 3000000000"},
      {R"({"name": "B", "components": [{"type": "Spinner", "speed": 1, "turns": -3000000000}]})",
       "B: Spinner.turns: out of range for a 32-bit integer, got -3000000000"},
      {R"({"name": "B", "layer": 32})", "B: layer: must be 0..31, got 32"},
      {R"({"name": "B", "layer": 1.5})", "B: layer: expected a whole number, got 1.5"},
      {R"({"name": "B", "active": 0})", "B: active: expected true or false, got 0"},
      {R"({"name": "B", "scale": "big"})",
       "B: scale: expected a number or an array of 3 numbers, got \"big\""},
      {R"({"name": "B", "rotation": [1, 2]})",
       "B: rotation: expected a rotation: [x, y, z] Euler angles in degrees or a [w, x, y, z] "
       "quaternion, got [1,2]"},
      {R"({"layer": 1})", "(root): name: missing required field"},
      {R"({"name": "B", "children": [{"name": "A"}, {"layer": 2}]})",
       "B/children[1]: name: missing required field"},
      {R"({"name": "B/C"})",
       "B/C: name: must not contain \"/\" or \"#\" (they separate reference paths), got \"B/C\""},
      {R"({"name": "B", "children": {"name": "C"}})",
       "B: children: expected an array of objects, got {\"name\":\"C\"}"},
      {R"({"name": "B", "components": [3]})",
       "B: components[0]: expected an object with fields, got 3"},
      {R"([{"name": "B"}])", "(root): expected an object with fields, got [{\"name\":\"B\"}]"},
      {"", "the file is empty"},
      {R"({"name": "B", "name": "C"})", "the key \"name\" is written twice in one object"},
  };
  for (const Case& c : cases) {
    // Each case overwrites the same file, so the text under test is the sole difference between
    // them. The whole message is compared, which means that rewording an error in the loader has
    // to be matched in the table.
    const std::filesystem::path file = dir.Write("bad.json", c.text);
    const LoadResult<std::shared_ptr<const Template>> loaded =
        Template::Load(file, "bad", registry, assets);
    ASSERT_FALSE(loaded) << c.text;
    EXPECT_EQ(loaded.Error().message, file.generic_string() + ": " + c.error) << c.text;
  }
}

TEST_F(TemplateTest, SyntaxErrorsGiveTheLineAndColumn) {
  const std::filesystem::path file =
      dir.Write("bad.json", "{\"name\": \"B\",\n \"components\": [{\"type\": \"Tip\"}\n}");
  const LoadResult<std::shared_ptr<const Template>> loaded =
      Template::Load(file, "bad", registry, assets);
  ASSERT_FALSE(loaded);
  EXPECT_THAT(loaded.Error().message,
              ::testing::StartsWith(file.generic_string() + ": line 3, column 1: syntax error"));
  EXPECT_EQ(loaded.Error().message.find('\n'), std::string::npos);
}

TEST_F(TemplateTest, DeeplyNestedChildrenAreRefused) {
  std::string text;
  // Opens 200 nested objects around a leaf, and the second loop closes each one. The text is
  // therefore valid JSON, and the depth limit of 64 is the one thing that can refuse it.
  for (int i = 0; i < 200; ++i) text += R"({"name": "N", "children": [)";
  text += R"({"name": "Leaf"})";
  for (int i = 0; i < 200; ++i) text += "]}";
  const LoadResult<std::shared_ptr<const Template>> loaded =
      Template::Load(dir.Write("deep.json", text), "deep", registry, assets);
  ASSERT_FALSE(loaded);
  EXPECT_THAT(loaded.Error().message,
              ::testing::HasSubstr("children: objects nested deeper than 64 levels"));
}

TEST_F(TemplateTest, CheckingAtLoadRunsNoHookAndLeavesNothingBehind) {
  // The throwaway copy that checks the fields lives in a scene of its own: the game's scene and
  // its injector never see it.
  Scene scene;
  scene.SetInjector(LoggingInjector(log));
  // Loads without instantiating, so an entry in the log could come from nothing but the check made
  // during the load.
  ASSERT_TRUE(Load(kBalloon));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(scene.ObjectCount(), 0u);
}

}  // namespace
}  // namespace engine
