// The seed corpora of the engine's fuzz targets (touch scripts, save values) replayed through
// the targets' own entry functions.
#include <gtest/gtest.h>

#include "engine/fuzzreplay/CorpusReplay.h"
#include "fuzz/targets/SecureStoreTarget.h"
#include "fuzz/targets/TouchScriptTarget.h"
#include "support/TempDir.h"

namespace {

TEST(EngineCorpusReplay, TouchScripts) {
  EXPECT_GE(fuzzreplay::Replay({fuzzreplay::CorpusDir("touch_script")}, fuzz::TouchScriptOneInput),
            6u);
}

TEST(EngineCorpusReplay, SaveValues) {
  testsupport::TempDir dir;
  fuzz::SavedValues saved(dir.Path());
  EXPECT_GE(fuzzreplay::Replay({fuzzreplay::CorpusDir("secure_store")},
                               [&](const uint8_t* data, size_t size) {
                                 return fuzz::SecureStoreOneInput(saved, data, size);
                               }),
            10u);
}

}  // namespace
