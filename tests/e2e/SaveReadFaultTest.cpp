// The composed game on a save that the device fails to read while the game opens it (EIO, once,
// during the save's check): the save is no damage and the player's stage survives the launch,
// the session that met the fault and the next one alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/support/AppFixture.h"
#include "engine/storage/SecureStore.h"
#include "support/FailingReads.h"
#include "support/FullDisk.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kSavedStage = 5;

std::vector<std::string> SetAside(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    for (const char* mark : {".corrupt-", ".damaged-", ".wrongkey-"})
      if (name.find(mark) != std::string::npos) found.push_back(name);
  }
  return found;
}

TEST(SaveReadFault, AReadThatFailsWhileTheSaveIsCheckedKeepsTheStage) {
  testsupport::TempDir temp;
  const fs::path data = temp / "data";
  {
    engine::SecureStore save(data);
    ASSERT_TRUE(save.SetInt("currentStage", kSavedStage));
  }
  const fs::path db = data / engine::SecureStore::kDatabaseFile;

  std::int32_t stageInTheSession = -1;
  int failedReads = 0;
  testsupport::StderrCapture capture;
  {
    // Page 1 holds the schema; the check reads the tables' pages after it.
    testsupport::FailingReads reads(db, 4096, 1);
    ASSERT_TRUE(reads.IsActive());
    auto game = apptest::ComposeGame(apptest::RealAssetsConfig(data));
    ASSERT_TRUE(game);
    failedReads = reads.Failed();
    stageInTheSession = game->GetGameManager().CurrentStage();
    // A clear in this session, stored once the device reads again.
    game->GetGameManager().CurrentStage(stageInTheSession + 1);
  }
  const std::string err = capture.Take();

  EXPECT_EQ(failedReads, 1) << "the fault missed the save's check";
  EXPECT_TRUE(SetAside(data).empty()) << testing::PrintToString(SetAside(data)) << err;
  EXPECT_EQ(stageInTheSession, kSavedStage) << err;
  EXPECT_NE(err.find("popfield: save: "), std::string::npos) << "the player was not told";

  // The next launch goes on from the session's clear.
  auto next = apptest::ComposeGame(apptest::RealAssetsConfig(data));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->GetGameManager().CurrentStage(), kSavedStage + 1);
}

}  // namespace
