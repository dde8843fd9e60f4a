// libFuzzer entry of the remote settings target; the target itself is shared with its corpus replay
// test.
#include "fuzz/targets/RemoteSettingsTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::RemoteSettingsOneInput(data, size);
}
