// A handler's place on a subject. Owning it keeps the handler subscribed: destroying or disposing
// it unsubscribes, Detach() leaves the handler subscribed for as long as the subject lives.
#pragma once

#include <cstdint>
#include <memory>

namespace engine {

namespace detail {

// The part of a subject's subscriber list that a Subscription needs, free of the payload type.
class SubscriberList {
 public:
  virtual ~SubscriberList() = default;
  virtual void Unsubscribe(uint64_t id) = 0;
  virtual bool IsSubscribed(uint64_t id) const = 0;
};

}  // namespace detail

// Holds the subscriber list weakly, so a Subscription may outlive its subject: disposing it then
// does nothing. Dropping a returned Subscription unsubscribes at once, hence [[nodiscard]].
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  Subscription(std::weak_ptr<detail::SubscriberList> list, uint64_t id)
      : list_(std::move(list)), id_(id) {}
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  Subscription(Subscription&& other) noexcept;
  // Disposes the subscription held so far, then takes over `other`'s.
  Subscription& operator=(Subscription&& other) noexcept;
  ~Subscription() { Dispose(); }

  // Unsubscribes now; safe inside a delivery, also the handler's own. Idempotent.
  void Dispose();
  // Gives the handler up to the subject: it stays subscribed until the subject is destroyed.
  void Detach();
  // Subscribed to a subject that still exists.
  bool IsActive() const;

 private:
  std::weak_ptr<detail::SubscriberList> list_;
  uint64_t id_ = 0;
};

}  // namespace engine
