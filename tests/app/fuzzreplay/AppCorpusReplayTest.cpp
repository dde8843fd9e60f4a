// The seed corpus of the fuzz target that reads the program's build settings overlay (--config),
// replayed through the target's own entry function.
#include <gtest/gtest.h>

#include "engine/fuzzreplay/CorpusReplay.h"
#include "fuzz/targets/BuildSettingsTarget.h"

namespace {

TEST(AppCorpusReplay, BuildSettingsOverlays) {
  EXPECT_GE(
      fuzzreplay::Replay({fuzzreplay::CorpusDir("build_settings")}, fuzz::BuildSettingsOneInput),
      6u);
}

}  // namespace
