// libFuzzer entry of the template target; the target itself is shared with its corpus replay test.
#include "fuzz/targets/TemplateTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::TemplateOneInput(data, size);
}
