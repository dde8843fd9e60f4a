// The shadow quality of assets/build.json: each kind by its name, the shipped file's choice, and
// every wrong value refused with one line naming the file and the field (an overlay's fault names
// the overlay).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/BuildSettings.h"
#include "support/TempDir.h"

namespace app {
namespace {

using engine::ShadowKind;

void Write(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file) << text;
}

TEST(BuildSettingsShadows, EachKindIsReadByItsNameAndAbsentMeansBlobs) {
  struct Case {
    const char* json;
    ShadowKind expected;
  };
  const Case cases[] = {
      {R"({"shadows": "map"})", ShadowKind::Map},
      {R"({"shadows": "blob"})", ShadowKind::Blob},
      {R"({"shadows": "off"})", ShadowKind::Off},
      {R"({"packageName": "p"})", ShadowKind::Blob},
  };
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    Write(dir / "build.json", c.json);
    BuildSettings settings;
    std::string error;
    ASSERT_TRUE(LoadBuildSettings(dir / "build.json", {}, settings, error)) << c.json << error;
    EXPECT_EQ(settings.shadows, c.expected) << c.json;
  }
}

TEST(BuildSettingsShadows, TheShippedBuildDrawsBlobs) {
  BuildSettings settings;
  settings.shadows = ShadowKind::Off;
  std::string error;
  ASSERT_TRUE(LoadBuildSettings(std::filesystem::path(POPFIELD_ASSET_DIR) / "build.json", {},
                                settings, error))
      << error;
  EXPECT_EQ(settings.shadows, ShadowKind::Blob);
}

TEST(BuildSettingsShadows, AnythingButTheThreeNamesIsRefusedNamingFileAndField) {
  struct Case {
    const char* json;
    const char* got;  // how the message quotes the value
  };
  const Case cases[] = {
      {R"({"shadows": "Blob"})", R"("Blob")"},  // names are exact
      {R"({"shadows": " map"})", R"(" map")"},
      {R"({"shadows": ""})", R"("")"},
      {R"({"shadows": "soft"})", R"("soft")"},
      {R"({"shadows": true})", "true"},
      {R"({"shadows": 1})", "1"},
      {R"({"shadows": null})", "null"},
      {R"({"shadows": ["map"]})", R"(["map"])"},
  };
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    Write(dir / "build.json", c.json);
    BuildSettings settings;
    std::string error;
    EXPECT_FALSE(LoadBuildSettings(dir / "build.json", {}, settings, error)) << c.json;
    EXPECT_EQ(error, (dir / "build.json").generic_string() +
                         ": shadows: expected \"map\", \"blob\" or \"off\", got " + c.got)
        << c.json;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
  // A fault that came with an overlay names the overlay.
  Write(dir / "build.json", R"({"shadows": "map"})");
  Write(dir / "web.json", R"({"shadows": "none"})");
  BuildSettings settings;
  std::string error;
  EXPECT_FALSE(LoadBuildSettings(dir / "build.json", dir / "web.json", settings, error));
  EXPECT_EQ(error.rfind((dir / "web.json").generic_string() + ": shadows: ", 0), 0u) << error;
}

}  // namespace
}  // namespace app
