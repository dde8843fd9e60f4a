// The dependency-injection container: installers bind types to single instances (made on first
// request) or to existing instances; requesters resolve them by type; scene components get their
// fields filled through Inject before their creation hooks; InitializeAll runs the initialisable
// bindings once the creation hooks are done. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

class Component;
class Container;

// A plain service whose fields the container fills right after default-constructing it.
// (Scene components have the same hook on Component.) Any single-instance type with a member
// Inject(Container&) gets it called, deriving from this only makes the intent explicit.
class Injectable {
 public:
  virtual ~Injectable() = default;
  virtual void Inject(Container& container) = 0;
};

// A bound object with work to do once everything is injected and created (subscriptions to
// services, starting outside services): InitializeAll calls Initialize once.
class Initializable {
 public:
  virtual ~Initializable() = default;
  virtual void Initialize() = 0;
};

// A set of bindings, run by Container::Install while the scene is composed.
class Installer {
 public:
  virtual ~Installer() = default;
  virtual void InstallBindings(Container& container) = 0;
};

// A type whose fields the container can fill, by interface or by a plain member.
template <class T>
concept HasInjectMember = requires(T& target, Container& container) {
  target.Inject(container);
};

// "engine::Scene" rather than the mangled name, for messages.
std::string DemangledTypeName(const std::type_info& type);

// Ownership: single instances and instances bound by unique_ptr belong to the container and are
// destroyed with it, in reverse order of creation (an instance bound by unique_ptr counts as
// created when bound). Instances bound by reference are not owned and must outlive every use.
// Misuse (resolving an unbound type, binding a type twice) is a programmer error: the container
// prints what went wrong, naming the type, and aborts.
class Container {
 public:
  // The container is bound to itself, so that whatever needs to resolve later can have it
  // injected.
  Container();
  ~Container();
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;

  // Binds `Interface` to the single instance of `Impl`, default-constructed on the first request
  // and then injected (its Inject(Container&) member, if it has one, is called). There is one
  // instance per `Impl` however many types it is bound to: BindSingle<Impl>() followed by
  // BindSingle<Interface, Impl>() shares it. Construction and injection are separate steps, the
  // instance being resolvable from the moment it is constructed: services that inject each
  // other (A's Inject resolves B, B's resolves A) get each other.
  template <class Interface, class Impl = Interface>
  void BindSingle() {
    static_assert(std::is_base_of_v<Interface, Impl> || std::is_same_v<Interface, Impl>,
                  "BindSingle<Interface, Impl>: Impl must derive from Interface");
    static_assert(std::is_default_constructible_v<Impl>,
                  "a single instance is default-constructed; fill its fields in Inject");
    AddBinding(typeid(Interface), SingleProvider<Impl>(), &Upcast<Interface, Impl>);
  }

  // Binds `T` to an object that someone else owns (a settings record, a scene component).
  template <class T>
  T& BindInstance(T& instance) {
    static_assert(!IsUniquePtr<std::remove_cv_t<T>>::value,
                  "pass the unique_ptr itself (an rvalue) to hand ownership over");
    Provider& provider = NewProvider(DemangledTypeName(typeid(T)));
    provider.object = const_cast<void*>(static_cast<const void*>(&instance));
    provider.asInitializable = &AsInitializable<T>;
    AddBinding(typeid(T), provider, &Identity);
    return instance;
  }

  // Binds `T` to an object the container takes over.
  template <class T>
  T& BindInstance(std::unique_ptr<T> instance) {
    if (!instance) Fail("BindInstance<" + DemangledTypeName(typeid(T)) + "> got an empty pointer");
    T& ref = *instance;
    owned_.emplace_back(instance.release(), &Delete<T>);
    return BindInstance<T>(ref);
  }

  // The object bound to `T`, making a single instance if this is the first request. An unbound
  // type is a programmer error (see above).
  template <class T>
  T& Resolve() {
    void* object = Find(typeid(T));
    if (!object) FailUnbound(typeid(T));
    return *static_cast<T*>(object);
  }

  // As Resolve, but nullptr when `T` is not bound.
  template <class T>
  T* TryResolve() {
    return static_cast<T*>(Find(typeid(T)));
  }

  template <class T>
  bool HasBinding() const {
    return bindings_.contains(std::type_index(typeid(T)));
  }

  void Install(Installer& installer) { installer.InstallBindings(*this); }

  // Calls the component's Inject with this container.
  void InjectInto(Component& component);
  void InjectInto(Injectable& target) { target.Inject(*this); }
  // For Scene::SetInjector. The container must outlive the scene's use of it.
  std::function<void(Component&)> MakeInjector();

  // Calls Initialize, in binding order, on every bound object that is Initializable and has not
  // been initialised yet; single instances of an Initializable type are made for it if nobody
  // requested them yet. An object bound under several types is initialised once. Bindings made
  // during the pass are included; a single instance of a type that is not Initializable, made
  // after the pass, is not revisited until the next call.
  void InitializeAll();

 private:
  // One object: a single instance (made on demand) or a bound instance.
  struct Provider {
    std::string typeName;
    void* object = nullptr;                       // as its own type (Impl* or T*)
    void* (*create)(Container&) = nullptr;        // single instance: constructs and owns it
    void (*inject)(void*, Container&) = nullptr;  // single instance with an Inject member
    Initializable* (*asInitializable)(void*) = nullptr;
    bool createToInitialize = false;  // a single instance of an Initializable type
  };
  struct Binding {
    Provider* provider = nullptr;
    void* (*cast)(void*) = nullptr;  // from the provider's type to the bound type
  };
  using Owned = std::unique_ptr<void, void (*)(void*)>;

  template <class>
  struct IsUniquePtr : std::false_type {};
  template <class U, class D>
  struct IsUniquePtr<std::unique_ptr<U, D>> : std::true_type {};

  template <class T>
  static void Delete(void* object) {
    delete static_cast<T*>(object);
  }
  static void* Identity(void* object) { return object; }
  template <class Interface, class Impl>
  static void* Upcast(void* object) {
    return static_cast<Interface*>(static_cast<Impl*>(object));
  }
  template <class T>
  static Initializable* AsInitializable(void* object) {
    auto* typed = static_cast<std::remove_cv_t<T>*>(object);
    if constexpr (std::is_base_of_v<Initializable, T>) {
      return typed;
    } else if constexpr (std::is_polymorphic_v<T>) {
      // Bound under an interface, the object itself may still be Initializable.
      return dynamic_cast<Initializable*>(typed);
    } else {
      return nullptr;
    }
  }
  template <class Impl>
  static void* CreateSingle(Container& container) {
    auto object = std::make_unique<Impl>();
    Impl* raw = object.get();
    container.owned_.emplace_back(object.release(), &Delete<Impl>);
    return raw;
  }
  template <class Impl>
  static void InjectSingle(void* object, Container& container) {
    static_cast<Impl*>(object)->Inject(container);
  }

  template <class Impl>
  Provider& SingleProvider() {
    auto found = singles_.find(std::type_index(typeid(Impl)));
    if (found != singles_.end()) return *found->second;
    Provider& provider = NewProvider(DemangledTypeName(typeid(Impl)));
    provider.create = &CreateSingle<Impl>;
    if constexpr (HasInjectMember<Impl>) provider.inject = &InjectSingle<Impl>;
    if constexpr (std::is_base_of_v<Initializable, Impl>) {
      provider.asInitializable = &AsInitializable<Impl>;
      provider.createToInitialize = true;
    }
    singles_.emplace(std::type_index(typeid(Impl)), &provider);
    return provider;
  }

  Provider& NewProvider(std::string typeName);
  void AddBinding(const std::type_info& type, Provider& provider, void* (*cast)(void*));
  void* Find(const std::type_info& type);
  void* Get(Provider& provider);
  [[noreturn]] static void FailUnbound(const std::type_info& type);
  [[noreturn]] static void Fail(const std::string& message);

  std::vector<std::unique_ptr<Provider>> providers_;  // in binding order
  std::unordered_map<std::type_index, Binding> bindings_;
  std::unordered_map<std::type_index, Provider*> singles_;  // by implementation type
  std::vector<Owned> owned_;                                // in creation order
  std::unordered_set<Initializable*> initialized_;
};

}  // namespace engine
