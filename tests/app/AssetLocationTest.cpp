// Where the program finds its data: the override, else beside its own file (an installed
// prefix's share/popfield, a build folder's link to the sources), never a path fixed at build
// time. Each case lays out a small tree in a fresh folder.
#include "app/AssetLocation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct LayoutCase {
  const char* name;
  std::vector<std::string> dataFolders;  // folders (under the root) that hold build.json
  const char* executable;                // the program's file, under the root
  const char* override;                  // POPFIELD_ASSET_DIR, under the root; null: unset
  std::optional<std::string> found;      // under the root; nothing: not found
};

TEST(AssetLocation, FindsTheDataBesideTheProgramOrWhereTheOverrideSays) {
  const LayoutCase cases[] = {
      {"installed prefix",
       {"usr/share/popfield"},
       "usr/bin/popfield",
       nullptr,
       "usr/share/popfield"},
      {"build folder", {"build/test/assets"}, "build/test/popfield", nullptr, "build/test/assets"},
      {"installed wins over a stray assets folder",
       {"p/share/popfield", "p/bin/assets"},
       "p/bin/popfield",
       nullptr,
       "p/share/popfield"},
      {"override wins", {"p/share/popfield", "mine"}, "p/bin/popfield", "mine", "mine"},
      {"override taken as given, even empty of data",
       {"p/share/popfield"},
       "p/bin/popfield",
       "nothing-here",
       "nothing-here"},
      {"folder without build.json does not count", {}, "p/bin/popfield", nullptr, std::nullopt},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir root;
    for (const std::string& folder : c.dataFolders) {
      fs::create_directories(root / folder);
      std::ofstream(root / folder / "build.json") << "{}";
    }
    // The share folder of the last case exists, only without its build.json.
    fs::create_directories(root / "p/share/popfield");
    const std::string override = c.override ? (root / c.override).string() : std::string();
    std::string error;
    const std::optional<fs::path> found =
        app::FindAssetDir(root / c.executable, c.override ? override.c_str() : nullptr, error);
    if (!c.found) {
      EXPECT_FALSE(found) << *found;
      // One line that says where it looked and how to point the program at its data.
      EXPECT_NE(error.find((root / "p/share/popfield").string()), std::string::npos) << error;
      EXPECT_NE(error.find("POPFIELD_ASSET_DIR"), std::string::npos) << error;
      EXPECT_EQ(error.find('\n'), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(found) << error;
    EXPECT_EQ(fs::weakly_canonical(*found), fs::weakly_canonical(root / *c.found));
  }
}

TEST(AssetLocation, AnEmptyOverrideIsUnset) {
  testsupport::TempDir root;
  fs::create_directories(root / "share/popfield");
  std::ofstream(root / "share/popfield/build.json") << "{}";
  std::string error;
  const auto found = app::FindAssetDir(root / "bin/popfield", "", error);
  ASSERT_TRUE(found) << error;
  EXPECT_EQ(fs::weakly_canonical(*found), fs::weakly_canonical(root / "share/popfield"));
}

}  // namespace
