// The real program writing its screenshot where the write cannot finish: a device that is always
// full (/dev/full) and a file size limit (as a nearly full disk, RLIMIT_FSIZE with SIGXFSZ
// ignored). It says so on one line and fails, and leaves no cut-off picture at the path: a
// picture there before stays as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/ForkedRun.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Lines;
using testsupport::ProgramResult;
using testsupport::ReadWholeFile;

// The offscreen window's run, with every file the program writes held to `fileSizeLimit` bytes
// when set.
ProgramResult RunWindowed(const std::vector<std::string>& args,
                          std::optional<rlim_t> fileSizeLimit) {
  return testsupport::RunPopfieldForked(args, [&] {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    // The GL driver keeps memory until it is unloaded at exit (see ScreenshotTest).
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    if (fileSizeLimit) testsupport::LimitFileSize(*fileSizeLimit);
  });
}

struct ShotFault {
  const char* name;
  bool toDevFull;                     // else a file in a folder of its own
  std::optional<rlim_t> sizeLimit;    // bytes any file may grow to
  std::optional<std::string> before;  // what the path held before the run
};

void PrintTo(const ShotFault& fault, std::ostream* out) {
  *out << fault.name;
}

class ScreenshotFaults : public testing::TestWithParam<ShotFault> {};

TEST_P(ScreenshotFaults, FailWithOneLineAndLeaveNoCutOffPicture) {
  const ShotFault& fault = GetParam();
  testsupport::TempDir temp;
  const fs::path folder = temp / "shots";
  fs::create_directories(folder);
  const fs::path shot = fault.toDevFull ? fs::path("/dev/full") : folder / "shot.png";
  if (fault.before) std::ofstream(shot, std::ios::binary) << *fault.before;

  const ProgramResult run = RunWindowed({"--seed", "1", "--frames", "3", "--data-dir",
                                         (temp / "data").string(), "--screenshot", shot.string()},
                                        fault.sizeLimit);

  EXPECT_EQ(run.exitCode, 2) << run.err;
  int named = 0;
  for (const std::string& line : Lines(run.err)) {
    EXPECT_EQ(line.rfind("popfield: ", 0), 0u) << line;
    if (line.find(shot.string()) != std::string::npos) ++named;
  }
  EXPECT_EQ(named, 1) << run.err;
  if (fault.toDevFull) {
    struct stat info {};
    ASSERT_EQ(::stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device was replaced";
    return;
  }
  if (fault.before) {
    EXPECT_TRUE(ReadWholeFile(shot) == *fault.before) << "the picture there before was changed";
  } else {
    EXPECT_FALSE(fs::exists(shot)) << fs::file_size(shot) << " bytes left at the path";
  }
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path() != shot) left.push_back(entry.path().filename().string());
  EXPECT_TRUE(left.empty()) << testing::PrintToString(left);
}

INSTANTIATE_TEST_SUITE_P(Faults, ScreenshotFaults,
                         testing::Values(ShotFault{"DevFull", true, std::nullopt, std::nullopt},
                                         ShotFault{"NoRoomAtAll", false, 0, std::nullopt},
                                         ShotFault{"RoomForPartOfIt", false, 4096, std::nullopt},
                                         ShotFault{"RoomForPartOfItOverAnOlderPicture", false, 4096,
                                                   std::string("an older picture")}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
