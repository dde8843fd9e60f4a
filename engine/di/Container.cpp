#include "engine/di/Container.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>

#include "engine/core/Component.h"
#include "engine/core/Log.h"

namespace engine {

std::string DemangledTypeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

Container::Container() {
  BindInstance<Container>(*this);
}

Container::~Container() {
  // Later objects may use earlier ones while they go, so the newest goes first. Each is taken
  // out of the list before it is destroyed so that the list stays consistent meanwhile.
  while (!owned_.empty()) {
    Owned last = std::move(owned_.back());
    owned_.pop_back();
  }
}

void Container::InjectInto(Component& component) {
  component.Inject(*this);
}

std::function<void(Component&)> Container::MakeInjector() {
  return [this](Component& component) { component.Inject(*this); };
}

void Container::InitializeAll() {
  // By index: an Initialize may bind more, which then take their turn in this pass.
  for (size_t i = 0; i < providers_.size(); ++i) {
    Provider& provider = *providers_[i];
    if (!provider.asInitializable) continue;
    if (!provider.object && !provider.createToInitialize) continue;
    Initializable* initializable = provider.asInitializable(Get(provider));
    if (initializable && initialized_.insert(initializable).second) initializable->Initialize();
  }
}

Container::Provider& Container::NewProvider(std::string typeName) {
  providers_.push_back(std::make_unique<Provider>());
  providers_.back()->typeName = std::move(typeName);
  return *providers_.back();
}

void Container::AddBinding(const std::type_info& type, Provider& provider, void* (*cast)(void*)) {
  const auto [it, added] = bindings_.emplace(std::type_index(type), Binding{&provider, cast});
  if (!added) {
    const std::string& before = it->second.provider->typeName;
    Fail(DemangledTypeName(type) + " is bound twice" +
         (before == provider.typeName ? std::string()
                                      : " (to " + before + ", then to " + provider.typeName + ")"));
  }
}

void* Container::Find(const std::type_info& type) {
  const auto it = bindings_.find(std::type_index(type));
  if (it == bindings_.end()) return nullptr;
  const Binding binding = it->second;  // a copy: creating the object may bind more types
  return binding.cast(Get(*binding.provider));
}

void* Container::Get(Provider& provider) {
  if (!provider.object) {
    // Registered before injection, so that an injection that leads back here finds it.
    provider.object = provider.create(*this);
    if (provider.inject) provider.inject(provider.object, *this);
  }
  return provider.object;
}

void Container::FailUnbound(const std::type_info& type) {
  Fail("nothing is bound to " + DemangledTypeName(type) +
       "; bind it (BindSingle or BindInstance) in an installer before it is resolved");
}

void Container::Fail(const std::string& message) {
  LogF(LogLevel::Error, "Container: %s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace engine
