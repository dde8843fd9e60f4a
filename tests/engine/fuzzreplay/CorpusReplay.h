// Feeds every file of a fuzz target's seed corpus (and of any other seed folders or files) to
// the target's entry function, as a unit test: a property the target checks that breaks is a
// test failure naming the input file.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/targets/FuzzCheck.h"

namespace fuzzreplay {

inline std::filesystem::path CorpusDir(const std::string& target) {
  return std::filesystem::path(POPFIELD_TEST_DATA_DIR) / ".." / ".." / "fuzz" / "corpus" / target;
}

// The files under each source (a folder, searched recursively, or a file), in path order.
inline std::vector<std::filesystem::path> InputFiles(
    const std::vector<std::filesystem::path>& sources) {
  std::vector<std::filesystem::path> files;
  for (const auto& source : sources) {
    if (std::filesystem::is_regular_file(source)) {
      files.push_back(source);
      continue;
    }
    if (!std::filesystem::is_directory(source)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(source))
      if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

using Target = std::function<int(const uint8_t*, size_t)>;

// Returns the number of files fed; the caller asserts it found its corpus.
inline size_t Replay(const std::vector<std::filesystem::path>& sources, const Target& target) {
  const std::vector<std::filesystem::path> files = InputFiles(sources);
  std::string current;
  fuzz::Sink() = [&current](const std::string& what) { ADD_FAILURE() << current << ": " << what; };
  for (const auto& file : files) {
    current = file.string();
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    // A copy of exactly the input's size, so a read past its end is caught as in the fuzzer.
    std::vector<uint8_t> input(bytes.begin(), bytes.end());
    EXPECT_EQ(target(input.data(), input.size()), 0) << current;
  }
  fuzz::Sink() = nullptr;
  return files.size();
}

}  // namespace fuzzreplay
