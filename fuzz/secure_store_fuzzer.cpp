// libFuzzer entry of the save-values target, on a save directory of its own in memory-backed
// storage (removed at exit); the target itself is shared with its corpus replay test.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "fuzz/targets/SecureStoreTarget.h"

namespace {

std::filesystem::path MakeSaveDir() {
  const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
  std::string pattern = (base / "popfield-fuzz-save-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

// Never destroyed, so the clean-up at exit (after the store has closed) can still name it.
const std::filesystem::path& SaveDir() {
  static const auto* dir = [] {
    auto* made = new std::filesystem::path(MakeSaveDir());
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(SaveDir(), ec);
    });
    return made;
  }();
  return *dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::SavedValues saved(SaveDir());
  return fuzz::SecureStoreOneInput(saved, data, size);
}
