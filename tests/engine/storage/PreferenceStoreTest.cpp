/*
 * Checks that string and integer preferences outlive the store object that wrote them, stay apart
 * from the save store in the same folder, and can be stored again after the database file is
 * ruined. Each test works in its own temporary directory. Closing one store at the end of a block
 * and opening another on the same path makes the later reads come from disk.
 */
#include "engine/storage/PreferenceStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/storage/SecureStore.h"
#include "support/TempDir.h"

namespace {

using engine::PreferenceStore;

class PreferenceStoreTest : public testing::Test {
 protected:
  std::filesystem::path Dir() const { return temp_.Path() / "data"; }
  testsupport::TempDir temp_;
};

TEST_F(PreferenceStoreTest, ValuesSurviveAReopenAndReadWithFallbacks) {
  // Quotes and SQL inside a key must be kept as plain text, so the same key has to find its value
  // after the reopen.
  const std::string hostileKey = "'; DROP TABLE prefs; --";
  {
    PreferenceStore prefs(Dir());
    ASSERT_TRUE(prefs.IsPersistent());
    EXPECT_FALSE(prefs.HasKey("PREF_LAST_ACCESS_DATE"));
    EXPECT_EQ(prefs.GetString("PREF_LAST_ACCESS_DATE", "new"), "new");
    EXPECT_EQ(prefs.GetInt("PREF_TRACKING_ENABLED", 1), 1);
    ASSERT_TRUE(prefs.SetString("PREF_LAST_ACCESS_DATE", "6/11/2024"));
    ASSERT_TRUE(prefs.SetInt("PREF_TRACKING_ENABLED", 0));
    ASSERT_TRUE(prefs.SetInt("PREF_REFERRER", 1));
    ASSERT_TRUE(prefs.SetString(hostileKey, "it's fine"));
  }
  PreferenceStore prefs(Dir());
  EXPECT_EQ(prefs.GetString("PREF_LAST_ACCESS_DATE", "new"), "6/11/2024");
  // The fallback 1 differs from the stored 0, so a lost value would show up here.
  EXPECT_EQ(prefs.GetInt("PREF_TRACKING_ENABLED", 1), 0);
  EXPECT_TRUE(prefs.HasKey("PREF_REFERRER"));
  EXPECT_EQ(prefs.GetString(hostileKey), "it's fine");
  // A key read as the other type gives the fallback.
  EXPECT_EQ(prefs.GetInt("PREF_LAST_ACCESS_DATE", -1), -1);
  EXPECT_EQ(prefs.GetString("PREF_REFERRER", "none"), "none");

  EXPECT_TRUE(prefs.DeleteKey("PREF_REFERRER"));
  EXPECT_FALSE(prefs.HasKey("PREF_REFERRER"));
  EXPECT_TRUE(prefs.DeleteAll());
  EXPECT_FALSE(prefs.HasKey("PREF_LAST_ACCESS_DATE"));
  EXPECT_FALSE(PreferenceStore(Dir()).HasKey("PREF_TRACKING_ENABLED"));
}

TEST_F(PreferenceStoreTest, IsSeparateFromTheGameStore) {
  engine::SecureStore save(Dir());
  PreferenceStore prefs(Dir());
  save.SetString("shared", "game");
  prefs.SetString("shared", "publisher");
  EXPECT_EQ(save.GetString("shared"), "game");
  EXPECT_EQ(prefs.GetString("shared"), "publisher");
  EXPECT_TRUE(std::filesystem::exists(Dir() / PreferenceStore::kDatabaseFile));
  EXPECT_TRUE(std::filesystem::exists(Dir() / engine::SecureStore::kDatabaseFile));
}

TEST_F(PreferenceStoreTest, GarbageFileIsMovedAsideAndAFreshOneWorks) {
  std::filesystem::create_directories(Dir());
  // The temporary stream closes at the end of this statement, so all 3000 bytes are in the file
  // before the store opens it.
  std::ofstream(Dir() / PreferenceStore::kDatabaseFile, std::ios::binary)
      << std::string(3000, '\x7f');
  testing::internal::CaptureStderr();
  {
    PreferenceStore prefs(Dir());
    EXPECT_TRUE(prefs.IsPersistent());
    ASSERT_TRUE(prefs.SetString("PREF_IDCU", "abc"));
  }
  EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("moved to"));
  bool asideFound = false;
  for (const auto& entry : std::filesystem::directory_iterator(Dir())) {
    // rfind from position 0 matches only a prefix, and the size of 3000 ties the renamed file to
    // the garbage written above.
    asideFound |= entry.path().filename().string().rfind("prefs.db.corrupt-", 0) == 0 &&
                  entry.file_size() == 3000;
  }
  EXPECT_TRUE(asideFound);
  EXPECT_EQ(PreferenceStore(Dir()).GetString("PREF_IDCU"), "abc");
}

}  // namespace
