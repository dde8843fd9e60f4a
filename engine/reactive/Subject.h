// A synchronous multicast channel without a current value: Emit calls every subscriber's handler,
// in subscription order, and returns when all of them have run. Main thread only.
//
// Contract for handlers (they may do all of this while a delivery is in flight):
// - Emit into this or any other subject: the nested emission is delivered completely, to every
//   subscriber, before the outer delivery goes on with its next subscriber (plain recursion).
// - Subscribe: the new handler does not receive the emission in flight, but does receive every
//   later one, nested emissions made after it subscribed included.
// - Dispose any subscription, its own or another's: a removed handler is not called again, not
//   even by the delivery in flight. Removal only marks the slot; the list is compacted once no
//   delivery of this subject is running, so no delivery ever sees its slots move.
// - Destroy the subject: the delivery in flight stops, and outstanding subscriptions go quiet.
#pragma once

#include <algorithm>
#include <cassert>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/reactive/Subscription.h"

namespace engine {

// The payload of a subject that only signals that something happened.
struct Unit {
  friend bool operator==(Unit, Unit) { return true; }
};

template <class T>
class ReactiveProperty;

template <class T>
class Subject {
 public:
  using Handler = std::function<void(const T&)>;

  Subject() : state_(std::make_shared<State>()) {}
  // Subscribers are bound to this subject's address through their handlers' captures, so a
  // subject is neither copied nor moved.
  Subject(const Subject&) = delete;
  Subject& operator=(const Subject&) = delete;
  ~Subject() { state_->closed = true; }

  template <std::invocable<const T&> F>
  Subscription Subscribe(F&& handler) {
    return Add(Handler(std::forward<F>(handler)), nullptr);
  }

  // `value` is read by every handler in turn: pass a copy if a handler may change the original.
  void Emit(const T& value) {
    if (tap_) tap_(value);
    Deliver(value, [] { return false; });
  }

  // Sees every emission before any subscriber does, so it records them in the order they were
  // made, nested ones included (for the trace and tools; the game never taps).
  void SetTap(Handler tap) { tap_ = std::move(tap); }

  // Handlers subscribed and not disposed.
  size_t SubscriberCount() const {
    return static_cast<size_t>(std::count_if(state_->slots.begin(), state_->slots.end(),
                                             [](const Slot& s) { return !s.removed; }));
  }

 private:
  template <class>
  friend class ReactiveProperty;

  struct Slot {
    uint64_t id = 0;
    // Boxed so that a handler keeps its address while a subscription made during its own call
    // grows the vector.
    std::unique_ptr<Handler> handler;
    bool removed = false;
  };

  // Shared with the delivery in flight, which keeps it alive should a handler destroy the
  // subject, and held weakly by the subscriptions.
  struct State final : detail::SubscriberList {
    std::vector<Slot> slots;  // ascending ids
    uint64_t nextId = 1;
    int deliveryDepth = 0;
    bool hasRemoved = false;
    bool closed = false;

    typename std::vector<Slot>::iterator FindSlot(uint64_t id) {
      auto it = std::lower_bound(slots.begin(), slots.end(), id,
                                 [](const Slot& s, uint64_t key) { return s.id < key; });
      return it != slots.end() && it->id == id && !it->removed ? it : slots.end();
    }

    void Unsubscribe(uint64_t id) override {
      auto it = FindSlot(id);
      if (it == slots.end()) return;
      if (deliveryDepth > 0) {
        it->removed = true;
        hasRemoved = true;
        return;
      }
      // Freed after the erase: its captures may own subscriptions that unsubscribe in turn.
      std::unique_ptr<Handler> dead = std::move(it->handler);
      slots.erase(it);
    }

    bool IsSubscribed(uint64_t id) const override {
      return const_cast<State*>(this)->FindSlot(id) != slots.end();
    }

    void Compact() {
      hasRemoved = false;
      std::vector<std::unique_ptr<Handler>> dead;
      auto keep = slots.begin();
      for (auto it = slots.begin(); it != slots.end(); ++it) {
        if (it->removed) {
          dead.push_back(std::move(it->handler));
        } else {
          if (keep != it) *keep = std::move(*it);
          ++keep;
        }
      }
      slots.erase(keep, slots.end());
    }  // dead handlers are freed here, with the list already consistent
  };

  class DeliveryScope {
   public:
    explicit DeliveryScope(State& state) : state_(state) { ++state_.deliveryDepth; }
    DeliveryScope(const DeliveryScope&) = delete;
    DeliveryScope& operator=(const DeliveryScope&) = delete;
    ~DeliveryScope() {
      if (--state_.deliveryDepth == 0 && state_.hasRemoved) state_.Compact();
    }

   private:
    State& state_;
  };

  // `current`, when given, is sent to the new handler alone before returning.
  Subscription Add(Handler handler, const T* current) {
    assert(handler && "a subject needs a callable handler");
    std::shared_ptr<State> state = state_;
    const uint64_t id = state->nextId++;
    state->slots.push_back(Slot{id, std::make_unique<Handler>(std::move(handler)), false});
    Subscription subscription(state, id);
    if (current) {
      DeliveryScope scope(*state);
      Handler& added = *state->slots.back().handler;
      added(*current);
    }
    return subscription;
  }

  // Delivers to the subscribers present when the delivery starts, until `stop()` says otherwise.
  template <class Stop>
  void Deliver(const T& value, Stop&& stop) {
    // Only the local `state` is touched from here on: a handler may destroy this subject.
    std::shared_ptr<State> state = state_;
    DeliveryScope scope(*state);
    const size_t count = state->slots.size();
    for (size_t i = 0; i < count; ++i) {
      if (state->closed || stop()) return;
      if (state->slots[i].removed) continue;
      Handler& handler = *state->slots[i].handler;
      handler(value);
    }
  }

  Handler tap_;
  std::shared_ptr<State> state_;
};

}  // namespace engine
