// libFuzzer entry of the scene target; the target itself is shared with its corpus replay test.
#include "fuzz/targets/TemplateTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::SceneOneInput(data, size);
}
