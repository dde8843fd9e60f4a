// libFuzzer entry of the build settings target; the target itself is shared with its corpus replay
// test.
#include "fuzz/targets/BuildSettingsTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::BuildSettingsOneInput(data, size);
}
