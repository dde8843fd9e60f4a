// A multicast callback without arguments (the readiness signals of the reporting package):
// handlers run in the order they were added; one added during an invocation waits for the next.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace Tavilo {

class Callbacks {
 public:
  void Add(std::function<void()> handler) {
    if (handler) handlers_.push_back(std::move(handler));
  }
  bool HasHandlers() const { return !handlers_.empty(); }
  void Invoke() {
    const std::size_t count = handlers_.size();
    // Index access: a handler may add another.
    for (std::size_t i = 0; i < count; ++i) {
      std::function<void()> handler = handlers_[i];
      handler();
    }
  }

 private:
  std::vector<std::function<void()>> handlers_;
};

}  // namespace Tavilo
