// libFuzzer entry of the settings target; the target itself is shared with its corpus replay test.
#include "fuzz/targets/SettingsTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::SettingsOneInput(data, size);
}
