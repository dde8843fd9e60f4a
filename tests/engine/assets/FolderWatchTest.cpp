#include "engine/assets/FolderWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../support/TempDir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Contract: a burst of changes to data files below the folder is reported once, by the first
// Poll at least the settle time after the burst's last change; files of other names, and a
// quiet folder, report nothing. Both methods keep it: the kernel's notifications and polling.
struct Case {
  const char* name;
  std::function<void(const fs::path&)> change;
  bool reported;
};

void Write(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

const Case kCases[] = {
    {"an editor's save: a temporary file written, renamed over, touched",
     [](const fs::path& dir) {
       Write(dir / ".settings.json.tmp", "{\"edited\": true}");
       fs::rename(dir / ".settings.json.tmp", dir / "settings.json");
       fs::last_write_time(dir / "settings.json", fs::file_time_type::clock::now());
     },
     true},
    {"a file written in place", [](const fs::path& dir) { Write(dir / "settings.json", "{ }"); },
     true},
    {"a data file in a folder made after the watch began",
     [](const fs::path& dir) {
       fs::create_directories(dir / "templates" / "fresh");
       Write(dir / "templates" / "fresh" / "stage.json", "{}");
     },
     true},
    {"a data file taken away", [](const fs::path& dir) { fs::remove(dir / "settings.json"); },
     true},
    {"an editor's swap file only", [](const fs::path& dir) { Write(dir / ".scene.swp", "x"); },
     false},
    {"nothing", [](const fs::path&) {}, false},
};

class FolderWatchTest : public ::testing::TestWithParam<FolderWatch::Method> {
 protected:
  void SetUp() override {
    Write(dir_ / "settings.json", "{}");
    fs::create_directories(dir_ / "templates");
    settings_.settle = 200ms;
    settings_.pollEvery = 100ms;
    settings_.method = GetParam();
  }
  std::unique_ptr<FolderWatch> Watch() {
    std::string error;
    auto watch = FolderWatch::Create(dir_.Path(), settings_, error);
    EXPECT_TRUE(watch) << error;
    return watch;
  }

  testsupport::TempDir dir_;
  FolderWatch::Settings settings_;
};

TEST_P(FolderWatchTest, ReportsEachBurstOnceAfterTheFolderSettles) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Write(dir_ / "settings.json", "{}");
    auto watch = Watch();
    ASSERT_TRUE(watch);
    ASSERT_EQ(watch->GetMethod(), GetParam());
    const auto t0 = FolderWatch::Clock::now();
    c.change(dir_.Path());
    EXPECT_FALSE(watch->Poll(t0)) << "a burst may go on";
    EXPECT_FALSE(watch->Poll(t0 + 150ms)) << "not settled yet";
    EXPECT_EQ(watch->Poll(t0 + 250ms), c.reported);
    EXPECT_FALSE(watch->Poll(t0 + 500ms)) << "once per burst";
    EXPECT_FALSE(watch->Poll(t0 + 1s));
  }
}

// A change in the middle of the settle time starts it again: an editor saving twice gives one
// report, after the second save has settled.
TEST_P(FolderWatchTest, AChangeWhileSettlingStartsTheSettleTimeAgain) {
  auto watch = Watch();
  ASSERT_TRUE(watch);
  const auto t0 = FolderWatch::Clock::now();
  Write(dir_ / "settings.json", "{\"first\": 1}");
  EXPECT_FALSE(watch->Poll(t0));
  Write(dir_ / "settings.json", "{\"second\": 22}");
  EXPECT_FALSE(watch->Poll(t0 + 150ms));
  EXPECT_FALSE(watch->Poll(t0 + 250ms)) << "150 ms after the second save";
  EXPECT_TRUE(watch->Poll(t0 + 400ms));
  EXPECT_FALSE(watch->Poll(t0 + 800ms));
}

// The watched folder, or one below it, taken away and made again (a checkout, a copy back from a
// backup): the watch goes on in the new folder. Each step is followed by a Poll, as frames
// would; a step may do several things between two frames.
TEST_P(FolderWatchTest, GoesOnWatchingAFolderTakenAwayAndMadeAgain) {
  const fs::path backup = dir_.Path().parent_path() / (dir_.Path().filename().string() + ".bak");
  using Step = std::function<void(const fs::path&)>;
  const Step takeAway = [](const fs::path& dir) { fs::remove_all(dir); };
  const Step makeAgain = [](const fs::path& dir) {
    fs::create_directories(dir / "templates");
    Write(dir / "settings.json", "{}");
  };
  struct Remake {
    const char* name;
    std::vector<Step> steps;
    fs::path edited;  // below the folder: the file written after the remake has settled
  };
  const Remake remakes[] = {
      {"deleted, a frame, made again", {takeAway, makeAgain}, "settings.json"},
      {"deleted and made again between two frames",
       {[&](const fs::path& dir) {
         takeAway(dir);
         makeAgain(dir);
       }},
       "settings.json"},
      {"moved away and an edited copy put in its place",
       {[&](const fs::path& dir) {
         fs::rename(dir, backup);
         fs::copy(backup, dir, fs::copy_options::recursive);
         Write(dir / "settings.json", "{\"copied\": 1}");
       }},
       "templates/stage.json"},
      {"a subfolder deleted, a frame, made again",
       {[](const fs::path& dir) { fs::remove_all(dir / "templates"); },
        [](const fs::path& dir) { fs::create_directories(dir / "templates"); }},
       "templates/stage.json"},
  };
  for (const Remake& r : remakes) {
    SCOPED_TRACE(r.name);
    fs::remove_all(backup);
    makeAgain(dir_.Path());
    auto watch = Watch();
    ASSERT_TRUE(watch);
    // A file of the folder kept open, as a running game keeps its sounds: the deleted folder
    // then lives on unseen until the file is closed.
    std::ifstream held(dir_.Path() / "settings.json");
    ASSERT_TRUE(held);
    auto now = FolderWatch::Clock::now();
    bool reported = false;
    for (const Step& step : r.steps) {
      step(dir_.Path());
      reported = watch->Poll(now) || reported;
      now += 50ms;
    }
    for (int i = 0; i < 10; ++i, now += 100ms) reported = watch->Poll(now) || reported;
    EXPECT_TRUE(reported) << "the remake itself is a change";
    ASSERT_TRUE(fs::is_directory(dir_.Path() / "templates"));

    Write(dir_.Path() / r.edited, "{\"edited\": true}");
    EXPECT_FALSE(watch->Poll(now));
    EXPECT_TRUE(watch->Poll(now + 250ms)) << "an edit in the folder made again";
    EXPECT_FALSE(watch->Poll(now + 500ms));
  }
  fs::remove_all(backup);
}

INSTANTIATE_TEST_SUITE_P(Methods, FolderWatchTest,
                         ::testing::Values(FolderWatch::Method::Notify, FolderWatch::Method::Poll),
                         [](const auto& info) {
                           return info.param == FolderWatch::Method::Notify ? "Notify" : "Poll";
                         });

TEST(FolderWatch, AFolderThatIsNotThereIsOneLine) {
  testsupport::TempDir dir;
  std::string error;
  EXPECT_FALSE(FolderWatch::Create(dir / "missing", {}, error));
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

}  // namespace
}  // namespace engine
