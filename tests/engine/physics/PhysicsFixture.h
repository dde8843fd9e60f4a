// A small physics scene for tests: a real Scene stepped one 1/60 s frame at a time, helpers to
// make floors, balls and trigger zones, and a component that records the contacts it receives.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace engine::testing {

constexpr float kFrame = 1.0f / 60.0f;

struct ContactEvent {
  std::string kind;  // "trigger" or "collision"
  std::string self;
  std::string other;
  int otherLayer = 0;
  Collider* otherCollider = nullptr;
  Collider* collider = nullptr;
  glm::vec3 point{0};
  glm::vec3 normal{0};
  glm::vec3 relativeVelocity{0};
  uint64_t frame = 0;
};

// Logs every contact hook into a shared list; an optional reaction runs after logging.
class ContactRecorder : public Component {
 public:
  explicit ContactRecorder(std::vector<ContactEvent>& log) : log_(log) {}
  std::function<void(const Contact&)> onEnter;

 protected:
  void OnTriggerEnter(const Contact& c) override { Record("trigger", c); }
  void OnCollisionEnter(const Contact& c) override { Record("collision", c); }

 private:
  void Record(const char* kind, const Contact& c) {
    EXPECT_EQ(c.other, c.otherRef.Get());
    log_.push_back({kind, GetObject().GetName(), c.other->GetName(), c.otherLayer, c.otherCollider,
                    c.collider, c.point, c.normal, c.relativeVelocity, GetScene().Time().frame});
    if (onEnter) onEnter(c);
  }
  std::vector<ContactEvent>& log_;
};

class PhysicsTest : public ::testing::Test {
 protected:
  // Declared before the scene: the scene's teardown still runs hooks that may log.
  std::vector<ContactEvent> log;
  Scene scene;
  PhysicsWorld& world = PhysicsWorld::Of(scene);

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) scene.Frame(kFrame);
  }
  void Simulate(float seconds) { Step(static_cast<int>(std::lround(seconds / kFrame))); }

  ContactRecorder& Record(Object& object) { return object.AddComponent<ContactRecorder>(log); }

  // A static box whose top face is at y = top.
  Object& Floor(float top = 0, int layer = 10, const std::string& name = "Floor") {
    Object& floor = scene.CreateObject(name);
    floor.SetLayer(layer);
    floor.SetLocalPosition({0, top - 0.5f, 0});
    floor.AddComponent<BoxCollider>(glm::vec3(20, 1, 20));
    return floor;
  }

  Object& Ball(const std::string& name, const glm::vec3& position, float radius = 0.5f,
               int layer = 0, bool gravity = true) {
    Object& ball = scene.CreateObject(name);
    ball.SetLayer(layer);
    ball.SetLocalPosition(position);
    ball.AddComponent<SphereCollider>(radius);
    ball.AddComponent<RigidBody>().SetUseGravity(gravity);
    return ball;
  }

  // A static trigger sphere.
  Object& Zone(const std::string& name, const glm::vec3& position, float radius, int layer = 0) {
    Object& zone = scene.CreateObject(name);
    zone.SetLayer(layer);
    zone.SetLocalPosition(position);
    zone.AddComponent<SphereCollider>(radius).SetTrigger(true);
    return zone;
  }

  std::vector<ContactEvent> EventsOf(const std::string& self) const {
    std::vector<ContactEvent> out;
    for (const auto& e : log)
      if (e.self == self) out.push_back(e);
    return out;
  }
};

}  // namespace engine::testing
