/*
 * Checks what becomes of saved progress and settings when their surroundings change: a database
 * altered between two runs, a disk that fills up during play, and a settings server that answers
 * while the game runs. The save tests compare what the running game reports with what a later
 * reader finds in the same directory, so the first game must be gone before the file is altered or
 * reopened. Messages on standard error are part of the checked behaviour, including how often they
 * appear.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "../../support/FullDisk.h"
#include "../../support/LoopbackHttpServer.h"
#include "../support/GameFixture.h"
#include "engine/storage/SecureStore.h"
#include "game/hub/DataManager.h"

namespace game {
namespace {

// Flips one byte in the middle of every stored value, as an editor poking at the file would.
void TamperEveryValue(const std::filesystem::path& db) {
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(db.string().c_str(), &handle), SQLITE_OK);
  char* error = nullptr;
  // Values are the sealed blobs longer than a 32-byte name digest; each gets one changed byte.
  sqlite3_stmt* tables = nullptr;
  sqlite3_prepare_v2(handle, "SELECT name FROM sqlite_master WHERE type='table'", -1, &tables,
                     nullptr);
  int changed = 0;
  while (sqlite3_step(tables) == SQLITE_ROW) {
    const std::string table = reinterpret_cast<const char*>(sqlite3_column_text(tables, 0));
    sqlite3_stmt* columns = nullptr;
    sqlite3_prepare_v2(handle, ("PRAGMA table_info(" + table + ")").c_str(), -1, &columns, nullptr);
    while (sqlite3_step(columns) == SQLITE_ROW) {
      // Column 1 of a table_info row is the column's name.
      const std::string column = reinterpret_cast<const char*>(sqlite3_column_text(columns, 1));
      // The value keeps its length. For 60 bytes, the first 30 stay, byte 31 becomes 0x5A, and the
      // rest is copied from byte 32 on.
      const std::string sql = "UPDATE " + table + " SET " + column + " = substr(" + column +
                              ", 1, length(" + column + ")/2) || x'5A' || substr(" + column +
                              ", length(" + column + ")/2 + 2) WHERE typeof(" + column +
                              ") = 'blob' AND length(" + column + ") > 32";
      sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &error);
      changed += sqlite3_changes(handle);
      // Freeing null does nothing, so this also fits an update that left no error message.
      sqlite3_free(error);
      error = nullptr;
    }
    sqlite3_finalize(columns);
  }
  // Statements have to be finalized first, because sqlite3_close refuses to close a connection
  // that still has open ones.
  sqlite3_finalize(tables);
  sqlite3_close(handle);
  // With no value touched, the caller would be testing an intact file. A failed ASSERT leaves this
  // helper but not the calling test, which goes on and is still marked as failed.
  ASSERT_GT(changed, 0);
}

TEST(SaveData, ATamperedStageNumberReadsAsAbsent) {
  testsupport::TempDir data;
  {
    auto game = testsupport::ComposeGame(testsupport::RealAssetsConfig(data.Path()));
    ASSERT_TRUE(game);
    // Any number but 0 would do, since 0 is what an absent value reads as.
    game->GetGameManager().CurrentStage(7);
  }
  TamperEveryValue(data / "save.db");
  // Capturing starts before composition, so a message printed while the game loads its data is
  // caught too.
  testing::internal::CaptureStderr();
  auto game = testsupport::ComposeGame(testsupport::RealAssetsConfig(data.Path()));
  ASSERT_TRUE(game);
  EXPECT_EQ(game->GetGameManager().CurrentStage(), 0);
  // The second read has to give the same answer without a second message, which the count below
  // relies on.
  EXPECT_EQ(game->GetGameManager().CurrentStage(), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("currentStage"), std::string::npos) << err;
  // The first and the last occurrence are at the same place when the name appears exactly once.
  EXPECT_EQ(err.find("currentStage"), err.rfind("currentStage")) << "reported once: " << err;
}

// Stage clears while the disk is full: each leads on to the next stage, kept for the session;
// the player is told once that progress will not be kept; the first write that works again
// stores everything the session kept.
TEST(SaveData, ClearsDuringAFullDiskAreKeptForTheSessionAndStoredByALaterWrite) {
  testsupport::TempDir data;
  auto game = testsupport::ComposeGame(testsupport::RealAssetsConfig(data.Path()));
  ASSERT_TRUE(game);
  GameManager& manager = game->GetGameManager();
  // Written while the disk still works, so the two clears below count on from 5 to 6 and 7.
  manager.CurrentStage(5);
  testsupport::RunSeconds(game->GetScene(), 1.1f);
  std::vector<int32_t> stages;
  std::string err;
  {
    testsupport::StderrCapture capture;
    {
      // Ends with its own block, before the captured output is taken.
      testsupport::FullDisk full;
      for (int clear = 0; clear < 2; ++clear) {
        manager.gameStateSubject.Emit(GameStates::InGame);
        manager.subGameStateSubject.Emit(SubGameStates::InGame_Success);
        manager.gameStateSubject.Emit(GameStates::InGameNext);
        stages.push_back(manager.CurrentStage());
      }
    }
    err = capture.Take();
  }
  EXPECT_EQ(stages, (std::vector<int32_t>{6, 7})) << "a clear was dropped";
  int told = 0;
  // Each search resumes one character after the last hit, so the loop visits every message once
  // and stops when find returns npos.
  for (size_t at = err.find("popfield: save: "); at != std::string::npos;
       at = err.find("popfield: save: ", at + 1)) {
    ++told;
    EXPECT_NE(err.find("not be kept", at), std::string::npos) << err;
  }
  EXPECT_EQ(told, 1) << err;

  testing::internal::CaptureStderr();
  // The disk accepts writes again: this clear takes the session's 7 to 8 and is the write that
  // stores it.
  manager.subGameStateSubject.Emit(SubGameStates::InGame_Success);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(manager.CurrentStage(), 8);
  // The game is destroyed before the store is opened directly, so the 8 below comes from disk and
  // not from the session's memory.
  game.reset();
  EXPECT_EQ(engine::SecureStore(data.Path()).GetInt("currentStage"), 8);
}

TEST(RemoteSettingsOfTheGame, AServerOnLoopbackOverridesTheUserKeyAndInterval) {
  testsupport::LoopbackHttpServer server(testsupport::CannedAnswer(
      200, R"({"UserKey": "remote-user", "InterstitialInterval": 12})", "application/json"));
  testsupport::TempDir data;
  testsupport::GameConfig config = testsupport::RealAssetsConfig(data.Path());
  config.remoteSettingsUrl = server.Url("/settings");
  auto game = testsupport::ComposeGame(config);
  ASSERT_TRUE(game);
  auto& dataManager = game->GetContainer().Resolve<DataManager>();
  // The answer arrives in the background, so frames are run until it shows. The limit uses real
  // time, which makes a missing answer fail the checks below instead of hanging the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (dataManager.InterstitialInterval() != 12 && std::chrono::steady_clock::now() < deadline) {
    game->GetScene().Frame(testsupport::kFrame);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(dataManager.InterstitialInterval(), 12);
  EXPECT_EQ(dataManager.UserKey(), "remote-user");
  EXPECT_EQ(server.Requests().size(), 1u);
}

}  // namespace
}  // namespace game
