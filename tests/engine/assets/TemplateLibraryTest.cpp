/*
 * Checks that a folder of JSON files becomes a set of templates, each known by its path below the
 * folder without the extension. LoadFolder reads the files, lets them name each other by id, and
 * makes each template findable both in the library and in the shared AssetLibrary. Instantiate
 * then builds a live copy from an id. A load that fails is expected to leave both stores as they
 * were before it.
 */
#include "engine/assets/TemplateLibrary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "AssetTestTypes.h"

namespace engine {
namespace {

using namespace assettest;

// The data directory is a macro that the build has to define as a string. The fixture tests below
// assert ids and values held in those JSON files, so the two must change together.
const std::filesystem::path kFixtures = std::filesystem::path(POPFIELD_TEST_DATA_DIR) / "assets";

class TemplateLibraryTest : public ::testing::Test {
 protected:
  TemplateLibraryTest() {
    RegisterTestComponents(registry);
    assets.Register<Material>("mat_red", std::make_shared<const Material>(Material{"red"}));
  }
  TempDir dir;
  ComponentRegistry registry;
  AssetLibrary assets;
  // Declared last because members are initialised in declaration order and this one takes the two
  // above. The constructor body fills the registry and the assets after the library exists but
  // before a test loads anything.
  TemplateLibrary library{registry, assets};
};

TEST_F(TemplateLibraryTest, LoadsEveryTemplateUnderTheFolderByRelativePath) {
  const LoadResult<void> loaded = library.LoadFolder(kFixtures / "templates");
  ASSERT_TRUE(loaded) << loaded.Error().message;
  EXPECT_EQ(library.Ids(), (std::vector<std::string>{"balloons/basic", "stages/first"}));
  // Each template is an asset too, so that data can name it.
  EXPECT_EQ(assets.Find<Template>("balloons/basic"), library.Find("balloons/basic"));
  EXPECT_EQ(library.Find("balloons/missing"), nullptr);
}

TEST_F(TemplateLibraryTest, TemplatesReferToEachOtherByIdWhateverTheirOrder) {
  // "stages/first" names "balloons/basic"; sorting puts the balloon first, so the same is tried
  // the other way round: a template named before it is loaded.
  dir.Write("a/stage.json",
            R"({"name": "S", "components": [{"type": "Stage", "balloon": "z/balloon"}]})");
  dir.Write("z/balloon.json", R"({"name": "B", "components": [{"type": "Spinner", "speed": 1}]})");
  const LoadResult<void> loaded = library.LoadFolder(dir.Path());
  ASSERT_TRUE(loaded) << loaded.Error().message;
  Scene scene;
  const Stage* stage = library.Instantiate(scene, "a/stage").GetComponent<Stage>();
  // The field holds the very template the library does, not a second copy, and it can be
  // instantiated straight from the component.
  ASSERT_EQ(stage->balloon, library.Find("z/balloon"));
  Object& balloon = stage->balloon->Instantiate(scene);
  EXPECT_EQ(balloon.GetComponent<Spinner>()->speed, 1);
}

TEST_F(TemplateLibraryTest, InstantiatedFixtureStageIsWholeAndInjectedBeforeItsHooks) {
  ASSERT_TRUE(library.LoadFolder(kFixtures / "templates"));
  Scene scene;
  std::vector<std::string> log;
  // Set before Instantiate, which injects and runs the creation hooks before it returns; an
  // injector set later would miss them.
  scene.SetInjector(LoggingInjector(log));
  Object& stageObject = library.Instantiate(scene, "stages/first");
  const Stage* stage = stageObject.GetComponent<Stage>();
  ASSERT_EQ(stage->spinners.size(), 2u);
  EXPECT_EQ(stage->spinners[1]->speed, 2);
  EXPECT_EQ(stage->spinners[1]->GetObject().GetParent(), stageObject.Find("Balloons"));
  EXPECT_FLOAT_EQ(stage->counts.Evaluate(0), 3);
  EXPECT_FLOAT_EQ(stage->counts.Evaluate(50), 12);
  EXPECT_EQ(stage->colour, glm::vec4(0.2f, 0.4f, 0.6f, 1));
  EXPECT_EQ(log, (std::vector<std::string>{"inject:Stage", "inject:Left", "inject:Right",
                                           "create:Stage", "create:Left", "create:Right"}));
}

TEST_F(TemplateLibraryTest, AMalformedTemplateFailsTheWholeLoadAndAddsNothing) {
  // This file is valid and sorts ahead of the bad one, so it shows that templates already read are
  // dropped when a later file fails.
  dir.Write("balloons/good.json", R"({"name": "Good"})");
  const auto bad =
      dir.Write("stages/deep/bad.json",
                R"({"name": "S", "components": [{"type": "Stage", "balloon": "balloons/gone"}]})");
  const LoadResult<void> loaded = library.LoadFolder(dir.Path());
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.Error().message,
            bad.generic_string() + ": S: Stage.balloon: unknown asset id \"balloons/gone\"");
  EXPECT_EQ(library.Size(), 0u);
  EXPECT_EQ(assets.Find<Template>("balloons/good"), nullptr);
  EXPECT_EQ(assets.Size(), 1u);  // the material only
}

TEST_F(TemplateLibraryTest, FolderProblems) {
  const LoadResult<void> missing = library.LoadFolder(dir.Path() / "nothing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.Error().message,
            (dir.Path() / "nothing").generic_string() + ": not a folder of templates");

  dir.Write("one.json", R"({"name": "One"})");
  // The first load takes the id "one". Loading the same folder again meets that id and is refused,
  // and the size check shows that the first template stays in place.
  ASSERT_TRUE(library.LoadFolder(dir.Path()));
  const LoadResult<void> again = library.LoadFolder(dir.Path());
  ASSERT_FALSE(again);
  EXPECT_THAT(again.Error().message,
              ::testing::EndsWith("one.json: template id \"one\" is already loaded"));
  EXPECT_EQ(library.Size(), 1u);
}

}  // namespace
}  // namespace engine
