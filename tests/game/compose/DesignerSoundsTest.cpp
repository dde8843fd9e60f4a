// The designer data's sounds as a page reads them: kept encoded until first played, or decoded
// one at a time between frames (DecodeNextSound) before anyone plays them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "../../support/RunProgram.h"
#include "../../support/TempDir.h"
#include "engine/audio/AudioClip.h"
#include "game/compose/DesignerData.h"

namespace {

namespace fs = std::filesystem;

// A copy of the real assets whose pop and music are Ogg Vorbis files (the browser's kind).
void CopyWithOggSounds(const fs::path& copy) {
  fs::copy(POPFIELD_ASSET_DIR, copy, fs::copy_options::recursive);
  for (const char* name : {"pop_1", "music"})
    fs::copy_file(std::string(POPFIELD_TEST_DATA_DIR) + "/audio/tone_mono.ogg",
                  copy / "sounds" / (std::string(name) + ".ogg"));
  auto list = nlohmann::ordered_json::parse(testsupport::ReadWholeFile(copy / "sounds.json"));
  for (auto& entry : list["sounds"])
    if (entry["id"] == "pop_1" || entry["id"] == "music")
      entry["file"] = "sounds/" + entry["id"].get<std::string>() + ".ogg";
  std::ofstream(copy / "sounds.json", std::ios::trunc) << list.dump(2);
}

TEST(DesignerSounds, SoundsLeftEncodedAreDecodedOneAtATimeUntilNoneIsLeft) {
  testsupport::TempDir dir;
  CopyWithOggSounds(dir / "assets");
  {
    auto data = game::DesignerData::Load(dir / "assets", engine::AudioDecoding::WhenPlayed);
    ASSERT_TRUE(data) << data.Error().message;
    const auto pop = (*data)->Assets().Find<engine::AudioClip>("pop_1");
    const auto music = (*data)->Assets().Find<engine::AudioClip>("music");
    const auto wav = (*data)->Assets().Find<engine::AudioClip>("dart_throw");
    ASSERT_TRUE(pop && music && wav);
    EXPECT_EQ(pop->FrameCount(), 0u);
    EXPECT_EQ(music->FrameCount(), 0u);
    EXPECT_GT(wav->FrameCount(), 0u) << "a WAV is read at once";
    pop->Decode();  // played before its turn came
    EXPECT_TRUE((*data)->DecodeNextSound());
    EXPECT_EQ(music->FrameCount(), 22050u / 4);
    EXPECT_FALSE((*data)->DecodeNextSound()) << "the one played is not decoded again";
    EXPECT_EQ(pop->FrameCount(), 22050u / 4);
  }
  auto atLoad = game::DesignerData::Load(dir / "assets");
  ASSERT_TRUE(atLoad) << atLoad.Error().message;
  EXPECT_EQ((*atLoad)->Assets().Find<engine::AudioClip>("music")->FrameCount(), 22050u / 4);
  EXPECT_FALSE((*atLoad)->DecodeNextSound());
}

}  // namespace
