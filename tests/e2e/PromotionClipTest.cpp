// The lobby's promotion tile in the real program: its clips play with a small decoder of their
// own format, and a damaged clip costs one line and the tile's picture, never the game.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../support/PngImage.h"
#include "../support/RunProgram.h"
#include "../support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::PixelRegion;
using testsupport::PngImage;

// The tile in the lobby's corner at 540 x 960, and the navy field of the first entry's clip.
constexpr PixelRegion kPromotionTile{420, 669, 521, 850};  // the clip within its panel
const glm::ivec3 kFirstClipField{0x1d, 0x35, 0x57};

// The shared libraries the program loads, one name a line, as the dynamic loader resolves them.
std::string LoadedLibraries() {
  std::string listing;
  const std::string command = "ldd " + testsupport::ShellQuote(POPFIELD_BINARY);
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return listing;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) listing.append(buffer, n);
  pclose(pipe);
  return listing;
}

TEST(PromotionClip, TheProgramLoadsNoGeneralMediaFramework) {
  const std::string libraries = LoadedLibraries();
  ASSERT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
  EXPECT_NE(libraries.find("libvpx"), std::string::npos) << libraries;
  // The framework the clips were once decoded with, and whose tree of codecs came with it.
  for (const char* name : {"libavformat", "libavcodec", "libavutil", "libswscale"})
    EXPECT_EQ(libraries.find(name), std::string::npos) << name << " is loaded:\n" << libraries;
}

// The lobby after 1.6 s in a copy of the assets whose first promoted clip is damaged.
struct Damage {
  const char* name;
  std::function<void(std::string&)> apply;
};

const Damage kDamages[] = {
    {"truncated", [](std::string& b) { b.resize(200); }},
    {"wrong magic", [](std::string& b) { b.replace(0, 4, "RIFF"); }},
    {"no frames", [](std::string& b) { b.resize(b.find(std::string("\x1F\x43\xB6\x75", 4))); }},
    {"huge dimensions",
     [](std::string& b) {
       b.replace(b.find(std::string("\xB0\x82\x01\x0E", 4)), 4, std::string("\xB0\x82\xFF\xFF", 4));
     }},
};

TEST(PromotionClip, ADamagedClipGivesOneLineAndATileWithoutTheClip) {
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.name);
    testsupport::TempDir dir;
    const fs::path assets = dir / "assets";
    fs::copy(POPFIELD_ASSET_DIR, assets, fs::copy_options::recursive);
    const fs::path clip = assets / "videos" / "promo_orbit.webm";
    std::string bytes = testsupport::ReadWholeFile(clip);
    damage.apply(bytes);
    std::ofstream(clip, std::ios::binary | std::ios::trunc) << bytes;

    const fs::path shot = dir / "lobby.png";
    const testsupport::ProgramResult run = testsupport::RunPopfield(
        {"--seed", "1", "--seconds", "1.6", "--data-dir", (dir / "data").string(), "--screenshot",
         shot.string()},
        {"SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null", "ASAN_OPTIONS=detect_leaks=0",
         "POPFIELD_ASSET_DIR=" + testsupport::ShellQuote(assets.string())});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = testsupport::Lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0].rfind("popfield: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(clip.string()), std::string::npos) << lines[0];

    const PngImage lobby = PngImage::Load(shot);
    ASSERT_EQ(lobby.Width(), 540);
    EXPECT_LT(lobby.ShareNear(kPromotionTile, kFirstClipField, 30), 0.05) << "no clip in the tile";
  }
}

}  // namespace
