// Weak handles to scene objects and components: an index plus a generation, so a handle to a
// destroyed thing reads empty instead of dangling.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine {

struct HandleId {
  uint32_t index = 0;
  uint32_t generation = 0;
};

// Hands out handle ids and retires them. One registry per thread: the engine runs a scene on one
// thread, and the balance simulator may run several scenes on several threads.
class HandleRegistry {
 public:
  static HandleRegistry& Get();

  HandleId Acquire();
  // Retires the id at once: every handle holding it reads empty from now on.
  void Release(HandleId id);
  bool IsAlive(HandleId id) const {
    return id.index < generations_.size() && generations_[id.index] == id.generation &&
           id.generation != 0;
  }

 private:
  std::vector<uint32_t> generations_{0};  // slot 0 is never handed out
  std::vector<uint32_t> free_;
};

// Something a Ref<T> can observe: it carries the handle id that its owner retires on destruction.
class Handled {
 public:
  Handled() : handle_(HandleRegistry::Get().Acquire()) {}
  Handled(const Handled&) = delete;
  Handled& operator=(const Handled&) = delete;
  virtual ~Handled() { RetireHandle(); }

  HandleId GetHandleId() const { return handle_; }
  bool IsHandleAlive() const { return HandleRegistry::Get().IsAlive(handle_); }

 protected:
  void RetireHandle() {
    if (handle_.generation != 0) {
      HandleRegistry::Get().Release(handle_);
      handle_.generation = 0;
    }
  }

 private:
  HandleId handle_;
};

// A weak reference to an object or component. Reads empty once the target is destroyed (which
// happens at once on Destroy, even though memory is freed at the end of the frame).
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : ptr_(target), id_(target ? target->GetHandleId() : HandleId{}) {}
  Ref(T& target) : Ref(&target) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.Get()) {}

  T* Get() const { return ptr_ && HandleRegistry::Get().IsAlive(id_) ? ptr_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  void Reset() { *this = Ref(); }

  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

 private:
  T* ptr_ = nullptr;
  HandleId id_;
};

}  // namespace engine
