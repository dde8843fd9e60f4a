#include "engine/reactive/Subscription.h"

#include <utility>

namespace engine {

Subscription::Subscription(Subscription&& other) noexcept
    : list_(std::move(other.list_)), id_(std::exchange(other.id_, 0)) {
  other.list_.reset();
}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    Dispose();
    list_ = std::move(other.list_);
    other.list_.reset();
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void Subscription::Dispose() {
  // Members are cleared before unsubscribing: freeing the handler may free whatever holds this
  // Subscription, so nothing of `this` is touched afterwards.
  std::shared_ptr<detail::SubscriberList> list = std::exchange(list_, {}).lock();
  const uint64_t id = std::exchange(id_, 0);
  if (list) list->Unsubscribe(id);
}

void Subscription::Detach() {
  list_.reset();
  id_ = 0;
}

bool Subscription::IsActive() const {
  const std::shared_ptr<detail::SubscriberList> list = list_.lock();
  return list && list->IsSubscribed(id_);
}

}  // namespace engine
