/*
 * Turns chained building calls into entries of a SequenceNode. They all go through Add, which only
 * records placement, time and node; start times are worked out later by SequenceNode::Layout.
 */
#include "engine/tween/Sequence.h"

#include <cassert>

#include "engine/tween/TweenNode.h"

namespace engine {

namespace {
using Placement = detail::SequenceNode::Placement;
}

// Placement travels as an int because the public header does not see SequenceNode. The cast is
// unchecked: node_ must be null or a SequenceNode.
Sequence& Sequence::Add(int placement, float time, const Tween& tween) {
  auto* sequence = static_cast<detail::SequenceNode*>(node_.get());
  if (!sequence) return *this;
  [[maybe_unused]] const bool added =
      sequence->Add(static_cast<Placement>(placement), time, tween.node_);
  assert(added && "a sequence takes steps before it starts, each fresh and in no other sequence");
  return *this;
}

// An empty handle stops here, because a null node would be recorded as an entry and move the start
// that a later Join uses.
Sequence& Sequence::Append(const Tween& tween) {
  if (!tween.node_) return *this;
  return Add(static_cast<int>(Placement::Append), 0, tween);
}

Sequence& Sequence::Join(const Tween& tween) {
  if (!tween.node_) return *this;
  return Add(static_cast<int>(Placement::Join), 0, tween);
}

Sequence& Sequence::Insert(float time, const Tween& tween) {
  if (!tween.node_) return *this;
  return Add(static_cast<int>(Placement::Insert), time, tween);
}

Sequence& Sequence::Prepend(const Tween& tween) {
  if (!tween.node_) return *this;
  return Add(static_cast<int>(Placement::Prepend), 0, tween);
}

// An entry without a node is a gap; Layout counts a negative length as 0.
Sequence& Sequence::AppendInterval(float seconds) {
  return Add(static_cast<int>(Placement::AppendInterval), seconds, Tween());
}

Sequence& Sequence::PrependInterval(float seconds) {
  return Add(static_cast<int>(Placement::PrependInterval), seconds, Tween());
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
  return Add(static_cast<int>(Placement::Append), 0,
             Tween(std::make_shared<detail::CallbackNode>(std::move(callback))));
}

Sequence& Sequence::InsertCallback(float time, std::function<void()> callback) {
  return Add(static_cast<int>(Placement::Insert), time,
             Tween(std::make_shared<detail::CallbackNode>(std::move(callback))));
}

}  // namespace engine
