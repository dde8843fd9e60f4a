// The property checks of the fuzz targets: a broken property aborts the fuzzer with a line saying
// which, or, in the corpus replay under the unit tests, is handed to the test as a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

namespace fuzz {

using FailureSink = std::function<void(const std::string&)>;

// Empty: a broken property aborts the process (what libFuzzer wants to see).
inline FailureSink& Sink() {
  static FailureSink sink;
  return sink;
}

inline void Check(bool holds, std::string_view what) {
  if (holds) return;
  if (Sink()) {
    Sink()(std::string(what));
    return;
  }
  std::fprintf(stderr, "fuzz property broken: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A load error of designer data is one line that starts with the name of the file it is about.
inline void CheckOneLineAbout(const std::string& message, std::string_view file) {
  Check(message.rfind(std::string(file), 0) == 0, "the message names the file first: " + message);
  Check(message.find('\n') == std::string::npos, "the message is one line: " + message);
  Check(message.size() > file.size() + 2, "the message says what is wrong: " + message);
}

}  // namespace fuzz
