// A value that tells its subscribers when it changes: a new subscriber hears the current value at
// once (unless it asks to skip it), and a Set that changes the value notifies every subscriber.
// Main thread only; handlers may do everything a Subject's handlers may.
#pragma once

#include <concepts>
#include <cstdint>
#include <utility>

#include "engine/reactive/Subject.h"

namespace engine {

enum class OnSubscribe {
  SendCurrent,  // the handler is called with the current value before Subscribe returns
  SkipCurrent,  // the handler hears changes only
};

template <class T>
class ReactiveProperty {
  static_assert(std::equality_comparable<T>, "a reactive property compares values to see changes");
  static_assert(std::copy_constructible<T>, "a reactive property hands out copies of its value");

 public:
  ReactiveProperty() = default;
  explicit ReactiveProperty(T initial) : value_(std::move(initial)) {}
  ReactiveProperty(const ReactiveProperty&) = delete;
  ReactiveProperty& operator=(const ReactiveProperty&) = delete;

  const T& Value() const { return value_; }

  // A value equal to the current one notifies nobody. Handlers read Value() as the new value.
  // A handler that sets the property again supersedes the value being delivered: the newer
  // value reaches everyone first (nested), and the superseded one is not delivered to the
  // subscribers it had not reached yet, so each subscriber's last heard value is Value().
  void Set(T value) {
    if (value == value_) return;
    value_ = std::move(value);
    const uint64_t version = ++version_;
    const T sent = value_;
    changes_.Deliver(sent, [this, version] { return version_ != version; });
  }

  template <std::invocable<const T&> F>
  Subscription Subscribe(F&& handler, OnSubscribe mode = OnSubscribe::SendCurrent) {
    if (mode == OnSubscribe::SkipCurrent) return changes_.Subscribe(std::forward<F>(handler));
    const T current = value_;
    return changes_.Add(typename Subject<T>::Handler(std::forward<F>(handler)), &current);
  }

  size_t SubscriberCount() const { return changes_.SubscriberCount(); }

 private:
  T value_{};
  uint64_t version_ = 0;  // counts changes, to tell when a delivery is superseded
  Subject<T> changes_;
};

using ReactiveBool = ReactiveProperty<bool>;
using ReactiveInt = ReactiveProperty<int>;

}  // namespace engine
