/*
 * Checks how DataManager gives defaults, stores values, takes over remote ones and limits its
 * counts. Each test gets a new fixture, whose container joins DataManager to a SecureStore in a
 * temporary folder, a settings object and a scripted remote source. Tests act on one side and look
 * at the other: they write through DataManager and read the store, or plant a value in the store
 * and read it back through DataManager. For remote values the maps are filled first, then Complete
 * runs the registered handlers with a response code.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../support/TempDir.h"
#include "engine/di/Container.h"
#include "engine/storage/SecureStore.h"
#include "game/core/GameSettings.h"
#include "game/hub/DataManager.h"
#include "platform/remote/RemoteSettings.h"

namespace game {
namespace {

// Remote settings whose values and completions the test decides.
class ScriptedRemoteSettings : public platform::RemoteSettings {
 public:
  std::map<std::string, std::string> strings;
  std::map<std::string, int32_t> ints;

  void AddCompletionHandler(CompletionHandler handler) override {
    handlers_.push_back(std::move(handler));
  }
  bool HasKey(const std::string& key) const override {
    return strings.contains(key) || ints.contains(key);
  }
  std::string GetString(const std::string& key) const override {
    auto it = strings.find(key);
    return it == strings.end() ? "" : it->second;
  }
  // An absent key gives 0, the same as a stored 0, so only HasKey tells the two apart.
  int32_t GetInt(const std::string& key) const override {
    auto it = ints.find(key);
    return it == ints.end() ? 0 : it->second;
  }
  // Starts nothing, so a completion comes only when a test calls Complete.
  void Fetch() override {}
  void Complete(int response) {
    // Both flags are true for every completion, which leaves the response code as the only thing
    // that differs between calls.
    for (auto& handler : handlers_) handler(true, true, response);
  }

 private:
  std::vector<CompletionHandler> handlers_;
};

class DataManagerTest : public ::testing::Test {
 protected:
  DataManagerTest() : store_(dir_.Path()) {
    settings_.interstitialInterval = 45;
    settings_.colorPairs.push_back({});
    container_.BindInstance(settings_);
    container_.BindInstance(store_);
    container_.BindInstance<platform::RemoteSettings>(remote_);
    container_.BindSingle<GameSettings>();
    container_.BindSingle<DataManager>();
    container_.InitializeAll();
  }
  DataManager& Data() { return container_.Resolve<DataManager>(); }

  // Declaration order matters: the store is built from this folder's path, and the container comes
  // last so that it is destroyed before the objects bound into it.
  testsupport::TempDir dir_;
  engine::SecureStore store_;
  GameSettings::Settings settings_;
  ScriptedRemoteSettings remote_;
  engine::Container container_;
};

TEST_F(DataManagerTest, FirstRunReadsDefaultsAndStoresOnlyTheFourKeysThatWriteOnRead) {
  EXPECT_EQ(Data().CurrentStage(), 0);
  EXPECT_FALSE(Data().DisabledSound());
  EXPECT_FALSE(Data().DisabledHaptic());
  EXPECT_EQ(Data().UserKey(), "default");
  EXPECT_EQ(Data().InterstitialInterval(), 45);
  EXPECT_EQ(Data().ISShowCount(), 0);
  EXPECT_EQ(Data().RVShowCount(), 0);
  // Checked after the getters above, because reading is what stores these four keys.
  for (const char* key : {"userKey", "interstitialInterval", "isShowCount", "rvShowCount"})
    EXPECT_TRUE(Data().HasKey(key)) << key;
  for (const char* key : {"currentStage", "disabledSound", "disabledHaptic"})
    EXPECT_FALSE(Data().HasKey(key)) << key;
}

TEST_F(DataManagerTest, StoredIntervalOutlivesALaterDesignerDefault) {
  EXPECT_EQ(Data().InterstitialInterval(), 45);
  // The read above has already stored 45, so the new default of 90 finds a value in place and is
  // not used.
  settings_.interstitialInterval = 90;
  EXPECT_EQ(Data().InterstitialInterval(), 45);
}

TEST_F(DataManagerTest, OnlyA200CompletionAppliesRemoteValues) {
  remote_.strings["UserKey"] = "remote-key";
  remote_.ints["InterstitialInterval"] = 12;
  for (int response : {304, 500, 0}) {
    remote_.Complete(response);
    EXPECT_EQ(Data().UserKey(), "default") << response;
    EXPECT_EQ(Data().InterstitialInterval(), 45) << response;
  }
  // The interval of 12 stays in its map while UserKey goes, so the 200 brings one key and lacks
  // the other.
  remote_.strings.clear();
  remote_.Complete(200);
  EXPECT_EQ(Data().InterstitialInterval(), 12);
  EXPECT_EQ(Data().UserKey(), "default") << "a 200 without UserKey leaves it as it was";
}

TEST_F(DataManagerTest, WritesGoStraightToTheStore) {
  Data().CurrentStage(7);
  Data().DisabledSound(true);
  EXPECT_EQ(store_.GetInt("currentStage"), 7);
  EXPECT_TRUE(store_.GetBool("disabledSound"));
}

// The counts that users add one to: whatever a forged save holds, one more stays a number. A
// stage below zero is none the player reached, and reads as the first.
TEST_F(DataManagerTest, CountsStayBelowTheLargestInteger) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  struct Count {
    const char* key;
    std::function<int32_t()> read;
    std::function<void(int32_t)> write;
    // Set for currentStage alone; the other two counts give negative values back unchanged.
    bool negativeReadsAsZero = false;
  };
  const std::vector<Count> counts = {
      {"currentStage", [&] { return Data().CurrentStage(); },
       [&](int32_t v) { Data().CurrentStage(v); }, true},
      {"isShowCount", [&] { return Data().ISShowCount(); },
       [&](int32_t v) { Data().ISShowCount(v); }},
      {"rvShowCount", [&] { return Data().RVShowCount(); },
       [&](int32_t v) { Data().RVShowCount(v); }},
  };
  for (const Count& count : counts) {
    SCOPED_TRACE(count.key);
    const std::vector<std::pair<int32_t, int32_t>> storedAndRead = {
        {kMax, kMax - 1}, {kMax - 1, kMax - 1}, {kMin, kMin}, {-1, -1}, {41, 41}};
    for (auto [stored, read] : storedAndRead) {
      // For currentStage a stored -1 is expected to read as 0, so the write below leaves 1; for
      // isShowCount it reads as -1 and leaves 0.
      if (count.negativeReadsAsZero && read < 0) read = 0;
      // Goes round DataManager's setter, so the getter meets the raw value, even the largest
      // integer.
      store_.SetInt(count.key, stored);
      EXPECT_EQ(count.read(), read) << stored;
      // Adding one cannot overflow once the read is capped: a stored kMax reads as kMax - 1, the
      // sum kMax is written, and the store ends with kMax - 1 again.
      count.write(count.read() + 1);
      EXPECT_EQ(store_.GetInt(count.key), std::min(read + 1, kMax - 1)) << stored;
    }
  }
}

}  // namespace
}  // namespace game
