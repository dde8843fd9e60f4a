// libFuzzer entry of the touch script target; the target itself is shared with its corpus replay
// test.
#include "fuzz/targets/TouchScriptTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::TouchScriptOneInput(data, size);
}
