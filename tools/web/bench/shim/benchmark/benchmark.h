// The few pieces of the benchmark library that bench/StandardScene.h names, for its page build
// (tools/web/bench): the page drives the scene's frames itself, one per animation frame, and
// measures them with the page's clock, so only what the header's code compiles against is here.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace benchmark {

// Keeps a value alive for the optimiser: its address is stored where the compiler must assume
// someone reads it.
inline const void* volatile doNotOptimizeSink = nullptr;
template <class T>
inline void DoNotOptimize(T& value) {
  doNotOptimizeSink = &value;
}

// Only RunStandardScene uses it, which the page does not call; it compiles, nothing more.
class State {
 public:
  struct Iterator {
    int64_t left;
    bool operator!=(const Iterator& other) const { return left != other.left; }
    Iterator& operator++() {
      --left;
      return *this;
    }
    int operator*() const { return 0; }
  };
  Iterator begin() { return {0}; }
  Iterator end() { return {0}; }
  int64_t range(int) const { return 0; }
  int64_t iterations() const { return 0; }
  void SkipWithError(const char*) {}
  void SetLabel(const std::string&) {}
  std::map<std::string, double> counters;
};

}  // namespace benchmark
