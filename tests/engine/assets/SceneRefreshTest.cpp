// A live scene brought up to an edited scene file matches its components by their registered
// names, as the scene was built: a component type whose TypeName() override says something else
// (a leftover the registry warns about) is still found, both as the component whose fields
// changed and as the target of a reference ("Holder#Boastful").
#include "engine/assets/SceneRefresh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AssetTestTypes.h"
#include "engine/assets/SceneFile.h"

namespace engine {
namespace {

using namespace assettest;

class Boastful : public Component {
 public:
  std::string_view TypeName() const override { return "Braggart"; }
  int level = 0;
};

class Pointer : public Component {
 public:
  int turn = 0;
  Ref<Boastful> target;
};

class SceneRefreshTest : public ::testing::Test {
 protected:
  SceneRefreshTest() {
    // The registry names the disagreeing override once; that line is not what is tested here.
    ::testing::internal::CaptureStderr();
    registry.Register<Boastful>("Boastful",
                                [](Boastful& c, FieldReader& r) { r.Read("level", c.level); });
    ::testing::internal::GetCapturedStderr();
    registry.Register<Pointer>("Pointer", [](Pointer& c, FieldReader& r) {
      r.Read("turn", c.turn);
      r.ReadRef("target", c.target);
    });
  }

  static std::string SceneText(int level, int turn) {
    return R"([{"name": "Holder", "components": [{"type": "Boastful", "level": )" +
           std::to_string(level) + R"(}]},
               {"name": "Finger", "components": [{"type": "Pointer", "turn": )" +
           std::to_string(turn) + R"(, "target": "Holder#Boastful"}]}])";
  }

  ComponentRegistry registry;
  AssetLibrary assets;
};

TEST_F(SceneRefreshTest, FindsComponentsByTheirRegisteredNamePastAnOverride) {
  struct Case {
    const char* name;
    int level, turn;  // in the edited file (the running scene has 1 and 1)
  };
  const Case cases[] = {
      {"the overriding component's own field changed", 5, 1},
      {"a reference to it is read again", 1, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene live;
    LoadResult<Json> before = ParseJson(SceneText(1, 1), "scene.json");
    LoadResult<Json> after = ParseJson(SceneText(c.level, c.turn), "scene.json");
    ASSERT_TRUE(before && after);
    LoadResult<std::vector<Object*>> roots =
        BuildScene(live, *before, "scene.json", registry, assets);
    ASSERT_TRUE(roots) << roots.Error().message;
    BringToLifeTogether(live, *roots);

    LoadResult<SceneRefresh> plan =
        SceneRefresh::Plan(*roots, *before, *after, "scene.json", registry, assets);
    ASSERT_TRUE(plan) << plan.Error().message;
    EXPECT_EQ(plan->ComponentCount(), 1u);
    LoadResult<void> applied = plan->Apply(assets);
    ASSERT_TRUE(applied) << applied.Error().message;

    auto* boastful = (*roots)[0]->GetComponent<Boastful>();
    auto* pointer = (*roots)[1]->GetComponent<Pointer>();
    EXPECT_EQ(boastful->level, c.level);
    EXPECT_EQ(pointer->turn, c.turn);
    EXPECT_EQ(pointer->target.Get(), boastful);
  }
}

}  // namespace
}  // namespace engine
