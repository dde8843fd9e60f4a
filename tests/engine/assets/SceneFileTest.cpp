/*
 * Checks that a JSON array of named root objects loads into a Scene with its references resolved,
 * and that a faulty file gives one exact message and leaves no objects. Each test writes its text
 * to a temporary folder and hands it to LoadScene with the fixture's registry and asset library.
 * Loading leaves the roots dormant; BringToLifeTogether is a separate, later step. The injector
 * and the components' hooks write to the shared log, which shows what ran and in what order.
 */
#include "engine/assets/SceneFile.h"

#include <gtest/gtest.h>

#include "AssetTestTypes.h"

namespace engine {
namespace {

using namespace assettest;

// References run both ways between the roots: Camera names Stage/Board, which comes later in the
// file, and Stage names Camera. Neither resolves unless both roots are built before any path is
// looked up.
constexpr const char* kScene = R"([
  {"name": "Camera", "position": [0, 10, -5],
   "components": [{"type": "Spinner", "speed": 1, "target": "Stage/Board", "tip": "Stage/Board#Tip"}],
   "children": [{"name": "Aim", "components": [{"type": "Tip"}]}]},
  {"name": "Stage", "components": [{"type": "Stage", "spinners": ["Camera"]}],
   "children": [{"name": "Board", "components": [{"type": "Tip", "sharpness": 7}]}]}
])";

class SceneFileTest : public ::testing::Test {
 protected:
  SceneFileTest() { RegisterTestComponents(registry); }
  TempDir dir;
  ComponentRegistry registry;
  AssetLibrary assets;
  std::vector<std::string> log;  // outlives the scene
};

TEST_F(SceneFileTest, BuildsRootsDormantWithReferencesAcrossRoots) {
  Scene scene;
  scene.SetInjector(LoggingInjector(log));
  LoadResult<std::vector<Object*>> roots =
      LoadScene(scene, dir.Write("scene.json", kScene), registry, assets);
  ASSERT_TRUE(roots) << roots.Error().message;
  ASSERT_EQ(roots->size(), 2u);
  Object& camera = *(*roots)[0];
  Object& stage = *(*roots)[1];
  EXPECT_EQ(camera.GetName(), "Camera");
  EXPECT_EQ(camera.GetComponent<Spinner>()->target.Get(), stage.Find("Board"));
  EXPECT_EQ(camera.GetComponent<Spinner>()->tip->sharpness, 7);
  EXPECT_EQ(stage.GetComponent<Stage>()->spinners[0].Get(), camera.GetComponent<Spinner>());
  EXPECT_TRUE(log.empty());  // dormant until the composition says so
}

TEST_F(SceneFileTest, BringingRootsToLifeTogetherInjectsEverythingFirst) {
  Scene scene;
  scene.SetInjector(LoggingInjector(log));
  LoadResult<std::vector<Object*>> roots =
      LoadScene(scene, dir.Write("scene.json", kScene), registry, assets);
  ASSERT_TRUE(roots) << roots.Error().message;
  BringToLifeTogether(scene, *roots);
  // Both roots are injected, parents before children, before the first creation hook of either, so
  // a hook in Camera can already rely on Stage being injected.
  EXPECT_EQ(log, (std::vector<std::string>{"inject:Camera", "inject:Aim", "inject:Stage",
                                           "inject:Board", "create:Camera", "create:Aim",
                                           "create:Stage", "create:Board"}));
  scene.Frame(1 / 60.f);
  // The roots are roots again, in file order, and keep their own placement.
  EXPECT_EQ(scene.GetRoots(), *roots);
  EXPECT_EQ((*roots)[0]->GetParent(), nullptr);
  EXPECT_EQ(scene.Find("Camera/Aim"), (*roots)[0]->Find("Aim"));
  EXPECT_EQ((*roots)[0]->GetWorldPosition(), glm::vec3(0, 10, -5));
}

TEST_F(SceneFileTest, MistakesNameTheObjectAndLeaveNothingThatRuns) {
  struct Case {
    const char* text;
    const char* error;
  };
  // An object without a usable name is reported by its index in the array, as in "[1]". In the
  // second case A is sound and B fails, so A has to go as well for the count below to be zero.
  const Case cases[] = {
      {R"([{"name": "A", "components": [{"type": "Spinner", "speed": 1, "target": ""}]}])",
       "A: Spinner.target: an empty path names no object here: a scene file's paths start with a "
       "root's name"},
      {R"([{"name": "A"}, {"name": "B", "components": [{"type": "Spinner", "speed": 1, "target": "C"}]}])",
       "B: Spinner.target: no object at \"C\" (paths run from the scene's roots, names joined by "
       "\"/\")"},
      {R"([{"name": "A"}, {"nam": "B"}])", "[1]: name: missing required field"},
      {R"({"name": "A"})", "expected an array of root objects, got {\"name\":\"A\"}"},
  };
  for (const Case& c : cases) {
    Scene scene;
    scene.SetInjector(LoggingInjector(log));
    const std::filesystem::path file = dir.Write("scene.json", c.text);
    LoadResult<std::vector<Object*>> roots = LoadScene(scene, file, registry, assets);
    ASSERT_FALSE(roots) << c.text;
    EXPECT_EQ(roots.Error().message, file.generic_string() + ": " + c.error);
    // The frame gives anything left behind a chance to run a hook and so show up in the log.
    scene.Frame(1 / 60.f);
    EXPECT_EQ(scene.ObjectCount(), 0u) << c.text;
    EXPECT_TRUE(log.empty()) << c.text;
  }
}

}  // namespace
}  // namespace engine
