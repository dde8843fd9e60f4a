// libFuzzer entry of the asset lists target; the target itself is shared with its corpus replay
// test.
#include "fuzz/targets/AssetListsTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::AssetListsOneInput(data, size);
}
