// A collaborator its owner cannot work without, filled from the container when the owner is
// injected: once filled it never reads as null, so its uses need no check.
//
// Contract: Resolve goes through Container::Resolve, which stops the program naming the type when
// nothing is bound to it; whoever composes the objects makes sure beforehand that everything
// required is bound (the game checks its scene before injecting anything). Reading it before the
// owner was injected is a programmer error (asserted). A collaborator the owner can do without is
// not one of these: it is a pointer marked optional and checked at each use.
#pragma once

#include <cassert>

#include "engine/di/Container.h"

namespace engine {

template <class T>
class Required {
 public:
  void Resolve(Container& container) { target_ = &container.Resolve<T>(); }

  T& Get() const {
    assert(target_ && "a required collaborator read before its owner was injected");
    return *target_;
  }
  T& operator*() const { return Get(); }
  T* operator->() const { return &Get(); }

 private:
  T* target_ = nullptr;
};

}  // namespace engine
