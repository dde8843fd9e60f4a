// A component type's name comes from its registration and nowhere else: a component reads it
// back through TypeName(), every registry of the program agrees on it, and a type cannot go by
// two names.
#include "engine/assets/ComponentRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/EngineComponents.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/ui/Text.h"

namespace engine {
namespace {

class Widget : public Component {};
class Gadget : public Component {};
class Headline : public Text {};  // a derived interface piece under its own name
class Unnamed : public Component {};
class Boastful : public Component {
 public:
  std::string_view TypeName() const override { return "Braggart"; }
};

TEST(ComponentRegistryTest, AComponentReadsTheNameItsTypeRegisteredUnder) {
  ComponentRegistry registry;
  RegisterEngineComponents(registry);
  registry.Register<Widget>("Widget");
  registry.Register<Headline>("Headline");
  Scene scene;
  Object& object = scene.CreateObject("Holder");
  struct Case {
    const char* name;
    const Component& component;
    const char* expected;
  };
  const Case cases[] = {
      {"a registered type", object.AddComponent<Widget>(), "Widget"},
      {"a derived type under its own name", object.AddComponent<Headline>(), "Headline"},
      {"its base, registered by the engine", object.AddComponent<Text>(), "Text"},
      {"made by the registry", object.AddComponent(registry.Find("Widget")->create()), "Widget"},
      {"a type that never registered", object.AddComponent<Unnamed>(), "Component"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.component.TypeName(), c.expected);
  }
  EXPECT_EQ(registry.NameOf(typeid(Headline)), "Headline");
  EXPECT_EQ(registry.NameOf(typeid(Unnamed)), "");

  // A second registry of the same program (another test, a tool) names the type alike.
  ComponentRegistry again;
  again.Register<Widget>("Widget");
  EXPECT_EQ(again.Find("Widget")->create()->TypeName(), "Widget");
}

TEST(ComponentRegistryTest, AnOverrideThatDisagreesIsNamedAndTheRegisteredNameIsUsed) {
  ComponentRegistry registry;
  ::testing::internal::CaptureStderr();
  registry.Register<Boastful>("Boastful");
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("\"Boastful\" overrides TypeName() with \"Braggart\""), std::string::npos)
      << said;
  const std::unique_ptr<Component> made = registry.Find("Boastful")->create();
  EXPECT_EQ(made->Component::TypeName(), "Boastful");
  EXPECT_EQ(registry.NameOf(typeid(Boastful)), "Boastful");
}

TEST(ComponentRegistryDeathTest, ATypeCannotGoByTwoNames) {
  ComponentRegistry registry;
  registry.Register<Gadget>("Gadget");
  EXPECT_DEATH(
      {
        ComponentRegistry other;
        other.Register<Gadget>("Gizmo");
      },
      "\"Gadget\" is also registered as \"Gizmo\"");
  EXPECT_DEATH(registry.Register<Widget>("Gadget"), "\"Gadget\" registered twice");
}

}  // namespace
}  // namespace engine
