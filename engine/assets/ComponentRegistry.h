// The component types that data files may name: each registers once, with its name, a factory and
// a field loader, so that a template's {"type": "Spinner", "speed": 2} becomes a Spinner.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/assets/FieldReader.h"
#include "engine/core/Component.h"

namespace engine {

// Registration happens once at start-up, before any loading; registering a name twice, or one
// type under two names, is a programmer error. The registered name is the type's only name:
// Component::TypeName() reads it back. Lookups are const and may be shared by every loader.
class ComponentRegistry {
 public:
  struct Entry {
    std::string name;
    std::type_index type;
    std::function<std::unique_ptr<Component>()> create;
    // Reads the component's designer fields (refs and assets included). Runs on components of a
    // tree under construction: no hook has run yet, nothing is injected.
    std::function<void(Component&, FieldReader&)> load;
  };

  // `load(T&, FieldReader&)` reads T's fields; a type without designer fields may leave it out.
  // T is default-constructed; its constructor and destructor must do no more than set fields,
  // since templates are also built once at load time to check them.
  template <class T, class Load>
  requires std::derived_from<T, Component> && std::default_initializable<T> &&
      std::invocable<Load&, T&, FieldReader&>
  void Register(std::string name, Load load) {
    Add(Entry{
        std::move(name), typeid(T), [] { return std::make_unique<T>(); },
        [load = std::move(load)](Component& c, FieldReader& r) { load(static_cast<T&>(c), r); }});
  }
  template <class T>
  requires std::derived_from<T, Component> && std::default_initializable<T>
  void Register(std::string name) {
    Register<T>(std::move(name), [](T&, FieldReader&) {});
  }

  const Entry* Find(std::string_view name) const;
  // The name `type` registered under here, or empty.
  std::string_view NameOf(const std::type_info& type) const;
  // Registered names in registration order (for messages and tools).
  std::vector<std::string_view> Names() const;

 private:
  void Add(Entry entry);

  std::vector<std::unique_ptr<Entry>> entries_;
  std::unordered_map<std::string_view, const Entry*> byName_;
  std::unordered_map<std::type_index, const Entry*> byType_;
};

}  // namespace engine
