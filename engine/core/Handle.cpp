/*
 * Reuses freed slots last-in first-out, and releasing one bumps its generation so that the
 * released id stops matching.
 */
#include "engine/core/Handle.h"

namespace engine {

HandleRegistry& HandleRegistry::Get() {
  thread_local HandleRegistry registry;
  return registry;
}

HandleId HandleRegistry::Acquire() {
  if (!free_.empty()) {
    uint32_t index = free_.back();
    free_.pop_back();
    return {index, generations_[index]};
  }
  generations_.push_back(1);
  return {static_cast<uint32_t>(generations_.size() - 1), 1};
}

void HandleRegistry::Release(HandleId id) {
  if (!IsAlive(id)) return;
  uint32_t& generation = generations_[id.index];
  // Generation 0 means an empty id, so 4294967295 wraps to 1.
  generation = generation + 1 == 0 ? 1 : generation + 1;
  free_.push_back(id.index);
}

}  // namespace engine
