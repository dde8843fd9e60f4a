#include "engine/physics/PhysicsWorld.h"

// The library's box shape, inlined here, fills a vector through a path the optimiser cannot
// follow and takes for unset: a warning about the library's headers, not about this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/ComponentSet.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/detail/Nodes.h"

namespace engine {

using namespace physics_detail;

namespace {

constexpr float kMinExtent = 1e-4f;     // a collider scaled below this takes part in nothing
constexpr float kKeepDistance = 0.02f;  // a touching pair stays touching up to this gap
constexpr float kMaxRayDistance = 1e6f;
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;

// The kinds of component the world takes in (bits of Impl::kinds).
constexpr uint32_t kCollider = 1u << 0;
constexpr uint32_t kBody = 1u << 1;

// Shapes sized directly, so that a collider's settings and world scale map exactly onto them
// (Bullet's own local scaling scales a sphere by x only and a capsule's caps with its length).
class SphereShape : public btSphereShape {
 public:
  // The size is a placeholder: Impl::Resize sets the real one before the shape enters the
  // simulation.
  SphereShape() : btSphereShape(0.5f) {}
  void Resize(btScalar radius) { setUnscaledRadius(radius); }
};

class BoxShape : public btBoxShape {
 public:
  BoxShape() : btBoxShape(btVector3(0.5f, 0.5f, 0.5f)) {}
  void Resize(const btVector3& half) {
    // The rounding margin lies inside the box; it stays small against small boxes.
    const btScalar smallest = std::min({half.x(), half.y(), half.z()});
    // Half extents of 0.5 keep Bullet's usual margin of 0.04 and a core of 0.46. If the smallest
    // half extent is 0.1, the margin drops to 0.025 and the core to 0.075 on that side, so the
    // core can't shrink to nothing or turn negative.
    const btScalar margin = std::min<btScalar>(CONVEX_DISTANCE_MARGIN, smallest * 0.25f);
    m_collisionMargin = margin;
    m_implicitShapeDimensions = half - btVector3(margin, margin, margin);
  }
};

class CapsuleShape : public btCapsuleShape {
 public:
  CapsuleShape() { Resize(0.5f, 0.5f, 1); }
  // halfHeight is half the straight part between the cap centres, without the caps. The radius is
  // written to all three dimensions first, then the one along the axis is replaced, so the order
  // of these two lines matters.
  void Resize(btScalar radius, btScalar halfHeight, int axis) {
    m_upAxis = axis;
    m_implicitShapeDimensions = btVector3(radius, radius, radius);
    m_implicitShapeDimensions[axis] = halfHeight;
    m_collisionMargin = radius;  // the whole radius is the margin of a capsule
  }
};

std::unique_ptr<btConvexShape> MakeShape(ColliderShape::Kind kind) {
  switch (kind) {
    case ColliderShape::Kind::kSphere:
      return std::make_unique<SphereShape>();
    case ColliderShape::Kind::kBox:
      return std::make_unique<BoxShape>();
    case ColliderShape::Kind::kCapsule:
      return std::make_unique<CapsuleShape>();
  }
  // Reached only for a kind outside the enum; the caller still gets a shape and never a null
  // pointer.
  return std::make_unique<SphereShape>();
}

// Collision objects carry their node as user pointer, set in PlaceStatic, Rebuild and Register. An
// object without one gives null, which callers must check.
Node* NodeOf(const btCollisionObject* object) {
  return object ? static_cast<Node*>(object->getUserPointer()) : nullptr;
}

Node* NodeOf(const btBroadphaseProxy* proxy) {
  return NodeOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
}

// The collider behind a contact or hit: a collision object of its own, or a child of a body's
// compound (Bullet reports the child index for compounds).
ColliderNode* ResolveCollider(const btCollisionObject* object, int childIndex) {
  Node* node = NodeOf(object);
  if (!node) return nullptr;
  if (node->kind == Node::Kind::kCollider) return static_cast<ColliderNode*>(node);
  auto* body = static_cast<BodyNode*>(node);
  // The index is valid because Rebuild fills children and the compound in the same order. A hit
  // without shape info arrives as -1 and resolves to null.
  if (childIndex < 0 || childIndex >= static_cast<int>(body->children.size())) return nullptr;
  return body->children[static_cast<size_t>(childIndex)];
}

// Collapsed colliders stay in Bullet with their size clamped to kMinExtent, so it can still report
// them; results have to pass this test before they are used.
bool Usable(const ColliderNode* c) {
  return c && !c->dead && !c->collapsed && c->placed;
}

// Gives the same key whichever way round Bullet lists the pair: serials 3 and 7 always make (3 <<
// 32) | 7. Serials aren't reused, so a collider that registers again counts as a new partner.
uint64_t PairKey(const ColliderNode* a, const ColliderNode* b) {
  const uint32_t lo = std::min(a->serial, b->serial);
  const uint32_t hi = std::max(a->serial, b->serial);
  return (static_cast<uint64_t>(lo) << 32) | hi;
}

bool IsDynamic(const ColliderNode* c) {
  return c->body && !c->body->dead && !c->body->kinematic;
}

// Broadphase filter: the layer matrix, no pairs inside one body, no static pairs.
struct LayerFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* proxy0,
                               btBroadphaseProxy* proxy1) const override {
    const Node* a = NodeOf(proxy0);
    const Node* b = NodeOf(proxy1);
    // An object without a node isn't under the layer rules and is let through.
    if (!a || !b) return true;
    // Static colliders have a null body, so the equality test also drops pairs of two statics.
    if (a->dead || b->dead || a->body == b->body) return false;
    // Testing one direction is enough, because SetLayerCollision keeps the matrix symmetric. For a
    // body these are the combined bits of its solid children, so a pass here only means that some
    // child may meet the other side.
    return (a->layerBits & b->meetMask) != 0;
  }
};

// Child-by-child filter inside compounds, whose broadphase entry carries several layers.
bool ChildPairAllowed(const btCollisionShape* shape0, const btCollisionShape* shape1) {
  // Register puts the collider's node on its shape. A compound has no such pointer, so it passes
  // here and its children are judged one by one.
  const auto* a = static_cast<const ColliderNode*>(shape0->getUserPointer());
  const auto* b = static_cast<const ColliderNode*>(shape1->getUserPointer());
  if (!a || !b) return true;
  if (a->dead || b->dead || a->collapsed || b->collapsed) return false;
  return LayersMeet(*a->shared, a->layer, b->layer);
}

// A pair of colliders touching after a step.
struct Touch {
  // Plain pointers into Impl::colliders. They hold through the callbacks because dead nodes are
  // freed only by SyncStructure, which doesn't run while Step is dispatching.
  ColliderNode* a;
  ColliderNode* b;
  btVector3 point;
  btVector3 normalOnB;  // from b towards a
  btScalar distance;
};

// A pair that began touching in a step, as both of its colliders hear of it: what each is told
// is taken when the step ends, and delivered after the step, once the world has stopped.
struct Enter {
  ColliderNode* first;  // the collider that joined the world first hears first
  ColliderNode* second;
  Contact toFirst;
  Contact toSecond;
  bool trigger;
};

// Every collider a moving collider's shape passes on its way, with how far along it met each.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
  struct Hit {
    ColliderNode* collider;
    btScalar fraction;
    btVector3 point;
    btVector3 normal;
  };

  explicit SweepCallback(const ColliderNode& self) : self_(self) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const Node* n = NodeOf(proxy);
    // Skips the sweeping collider's own body, whose other colliders travel along with it.
    if (!n || n->dead || n->body == self_.body) return false;
    return (n->layerBits & self_.meetMask) != 0;
  }

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderNode* c = ResolveCollider(r.m_hitCollisionObject, index);
    // needsCollision saw only the combined layers of a body, so the exact layer of the child that
    // was hit is tested here.
    if (!Usable(c) || !LayersMeet(*self_.shared, self_.layer, c->layer)) return 1;
    const btVector3 normal =
        normalInWorld ? r.m_hitNormalLocal
                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    hits.push_back({c, r.m_hitFraction, r.m_hitPointLocal, normal});
    return 1;  // m_closestHitFraction stays 1: every hit along the path is reported
  }

  std::vector<Hit> hits;

 private:
  const ColliderNode& self_;
};

struct RayCallback : btCollisionWorld::RayResultCallback {
  RayCallback(uint32_t mask, bool triggers) : mask_(mask), triggers_(triggers) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const Node* n = NodeOf(proxy);
    if (!n || n->dead || (n->layerBits & mask_) == 0) return false;
    // A body's compound holds no triggers, so only nodes that are colliders themselves need the
    // trigger test.
    return triggers_ || n->kind != Node::Kind::kCollider ||
           !static_cast<const ColliderNode*>(n)->isTrigger;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderNode* c = ResolveCollider(r.m_collisionObject, index);
    // Returning the fraction unchanged makes Bullet ignore the hit and search on, so a filtered
    // collider doesn't hide one behind it. The fraction starts at 1, which means a hit exactly at
    // the far end of the ray doesn't count.
    if (!Usable(c) || (LayerBit(c->layer) & mask_) == 0 || (!triggers_ && c->isTrigger) ||
        r.m_hitFraction >= m_closestHitFraction)
      return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    hit = c;
    normal = normalInWorld
                 ? r.m_hitNormalLocal
                 : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }

  ColliderNode* hit = nullptr;
  btVector3 normal{0, 0, 0};

 private:
  uint32_t mask_;
  bool triggers_;
};

}  // namespace

// Bullet's pools of contact manifolds and pair algorithms; a pool that runs out hands out
// memory from the heap, so their size only sets what is held in advance. Bullet's own 4,096 of
// each held 4.4 MB from the start, more than the rest of a headless game; a stage has a few
// dozen touching pairs and the benchmark scene with 1,000 balloons a few hundred.
namespace {
btDefaultCollisionConstructionInfo PoolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 512;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
  return info;
}
}  // namespace

struct PhysicsWorld::Impl {
  WorldShared shared;
  btDefaultCollisionConfiguration config{PoolSizes()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  LayerFilter filter;

  std::vector<std::unique_ptr<BodyNode>> bodies;
  std::vector<std::unique_ptr<ColliderNode>> colliders;
  std::unordered_map<const Object*, BodyNode*> bodyByObject;  // live bodies only
  ComponentKinds<Collider, RigidBody> kinds;
  std::unordered_set<uint64_t> touching;  // pairs touching after last step
  uint32_t nextSerial = 1;
  uint64_t stepIndex = 0;  // steps completed
  bool layersChanged = false;
  // The new pairs of the last step, waiting for DispatchContacts (in delivery order).
  std::vector<Enter> pending;
  bool dispatching = false;  // contact hooks are running: no collider node may be freed
  bool leftDuringDispatch = false;
  // The body each placed collider moves with changes only when the hierarchy or the set of
  // bodies does; between such changes the owners found last time hold, and the per-step sync
  // does not look them up again. The scene's tree version counts re-parenting.
  const Scene* scene = nullptr;
  uint64_t bodiesVersion = 0;  // counts bodies joining and leaving
  uint64_t ownersTreeVersion = 0;
  uint64_t ownersBodiesVersion = ~0ull;

  Impl() {
    shared.layerMasks.fill(kAllLayers);
    world.setGravity(shared.gravity);
    // Only moving things need their bounds refreshed; what this world moves itself it refreshes.
    world.setForceUpdateAllAabbs(false);
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    // Bullet's hooks are process-wide; worlds may be made on several threads.
    static std::once_flag installed;
    // One function can serve several worlds because ChildPairAllowed reads the layer matrix
    // through the node's shared pointer and keeps no state.
    std::call_once(installed, [] {
      gCompoundChildShapePairCallback = &ChildPairAllowed;
      gCompoundCompoundChildShapePairCallback = &ChildPairAllowed;
    });
  }

  ~Impl() {
    for (auto& c : colliders) RemoveOwn(*c);
    for (auto& b : bodies)
      if (b->inWorld) world.removeRigidBody(b->rb.get());
  }

  // Can be called for a collider that isn't in the world. The collision object itself is kept, so
  // that placing the collider again can reuse it.
  void RemoveOwn(ColliderNode& c) {
    if (c.own && c.ownInWorld) world.removeCollisionObject(c.own.get());
    c.ownInWorld = false;
  }

  // Walks up from the object itself, so the nearest body wins. A collider on a wheel below a
  // chassis joins the chassis body, unless the wheel or an object between them has a body of its
  // own.
  BodyNode* FindOwner(const Object& object) const {
    for (const Object* o = &object; o; o = o->GetParent()) {
      auto it = bodyByObject.find(o);
      if (it != bodyByObject.end()) return it->second;
    }
    return nullptr;
  }

  // Sizes the shape from the collider's settings and world scale; true if it changed.
  bool Resize(ColliderNode& c, const glm::vec3& scale) {
    const uint32_t version = c.collider->ShapeVersion();
    // Callers pass absolute scales, so the scale of -1 that PlaceStatic and Rebuild store can't
    // match and forces a full resize.
    if (scale == c.scale && version == c.shapeVersion) return false;
    c.scale = scale;
    c.shapeVersion = version;
    const ColliderShape s = c.collider->Describe();
    switch (c.kind) {  // as registered: the shape object was made for it
      case ColliderShape::Kind::kSphere: {
        // A sphere can't be stretched, so the largest axis decides: radius 0.5 under scale (1, 2,
        // 3) becomes 1.5.
        const float r = s.radius * std::max({scale.x, scale.y, scale.z});
        c.collapsed = !(r >= kMinExtent);
        c.minExtent = std::max(r, kMinExtent);
        static_cast<SphereShape&>(*c.shape).Resize(c.minExtent);
        break;
      }
      case ColliderShape::Kind::kBox: {
        const glm::vec3 half = 0.5f * s.size * scale;
        // A box collapses only when its largest half extent is too small, so flat boxes still
        // work: size (2, 0, 2) gives half extents (1, 0, 1), clamped to (1, 0.0001, 1).
        c.collapsed = !(std::max({half.x, half.y, half.z}) >= kMinExtent);
        const glm::vec3 clamped = glm::max(half, glm::vec3(kMinExtent));
        c.minExtent = std::min({clamped.x, clamped.y, clamped.z});
        static_cast<BoxShape&>(*c.shape).Resize(ToBt(clamped));
        break;
      }
      case ColliderShape::Kind::kCapsule: {
        const int axis = std::clamp(s.axis, 0, 2);
        // The radius follows the larger of the two scales across the axis. Radius 0.5 and height 2
        // at scale 1 give a straight half height of 0.5. Doubling the scale across gives radius 1
        // and half height 0, which is a ball; a height shorter than the caps ends there too.
        const float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
        const float r = s.radius * across;
        const float halfHeight = std::max(0.0f, 0.5f * s.height * scale[axis] - r);
        c.collapsed = !(r >= kMinExtent);
        c.minExtent = std::max(r, kMinExtent);
        static_cast<CapsuleShape&>(*c.shape).Resize(c.minExtent, halfHeight, axis);
        break;
      }
    }
    c.center = s.center;
    return true;
  }

  // A member's pose relative to its body; true if pose or size changed.
  bool UpdateMemberPose(const BodyNode& b, ColliderNode& m) {
    const glm::vec3 scale = glm::abs(m.object->GetWorldScale());
    // Has to come before the pose is worked out, because Resize also refreshes the collider's
    // centre.
    const bool resized = Resize(m, scale);
    glm::vec3 position;
    glm::quat rotation;
    if (m.object == b.object) {
      // On the body's own object the offset depends on centre and scale alone, so moving the body
      // doesn't count as a change of the member's pose.
      position = m.center * scale;
      rotation = glm::quat(1, 0, 0, 0);
    } else {
      const glm::vec3 centerWorld = glm::vec3(m.object->GetWorldMatrix() * glm::vec4(m.center, 1));
      const glm::quat inverse = glm::inverse(b.rotation);
      // Takes the world centre into the body's frame: with an unrotated body at (10, 0, 0), a
      // centre at (12, 1, 0) gives (2, 1, 0). Position and rotation alone are undone, since the
      // scale is already in the shape's size.
      position = inverse * (centerWorld - b.position);
      rotation = inverse * m.object->GetWorldRotation();
    }
    const bool moved = !m.poseKnown || position != m.position || rotation != m.rotation;
    if (moved) {
      m.position = position;
      m.rotation = rotation;
      m.local = btTransform(ToBt(rotation), ToBt(position));
      m.poseKnown = true;
    }
    return moved || resized;
  }

  // A static collider's world pose and size; wakes it for the next step if either changed.
  void SyncStatic(ColliderNode& c) {
    const bool resized = Resize(c, glm::abs(c.object->GetWorldScale()));
    const glm::vec3 position = glm::vec3(c.object->GetWorldMatrix() * glm::vec4(c.center, 1));
    const glm::quat rotation = c.object->GetWorldRotation();
    const bool moved = !c.poseKnown || position != c.position || rotation != c.rotation;
    if (moved) {
      c.position = position;
      c.rotation = rotation;
      c.poseKnown = true;
      const btTransform t(ToBt(rotation), ToBt(position));
      c.own->setWorldTransform(t);
      c.own->setInterpolationWorldTransform(t);
    }
    // When PlaceStatic calls this, the object isn't in the world yet and has no bounds to refresh;
    // adding it computes them.
    if ((moved || resized) && c.ownInWorld) {
      world.updateSingleAabb(c.own.get());
      // Awake while it changes, so that a moving or growing static trigger meets resting bodies.
      c.awakeUntilStep = stepIndex;
      c.own->forceActivationState(ACTIVE_TAG);
    }
  }

  void PlaceStatic(ColliderNode& c) {
    c.body = nullptr;
    if (!c.own) c.own = std::make_unique<btCollisionObject>();
    c.own->setCollisionShape(c.shape.get());
    c.own->setUserPointer(&c);
    // A trigger still produces contact points, which CollectTouches needs, but the solver doesn't
    // push anything with them.
    c.own->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                             (c.isTrigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    // Forgetting pose and scale makes SyncStatic write both, even for a collider that sat at the
    // same place before.
    c.poseKnown = false;
    c.scale = glm::vec3(-1);
    SyncStatic(c);
    c.own->forceActivationState(ACTIVE_TAG);
    c.awakeUntilStep = stepIndex;
    // The filter groups don't decide which pairs form: the overlap callback set in the constructor
    // replaces Bullet's group test.
    world.addCollisionObject(c.own.get(), btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter);
    c.ownInWorld = true;
    c.placed = true;
  }

  // Takes the collider out of whichever place it has. The body it leaves becomes dirty, because
  // its compound still holds the shape until the rebuild.
  void Unplace(ColliderNode& c) {
    RemoveOwn(c);
    if (c.body) {
      std::erase(c.body->members, &c);
      c.body->dirty = true;
      c.body = nullptr;
    }
    c.childIndex = -1;
    c.placed = false;
  }

  // Keeps a body's triggers on the body, sleeping and waking with it.
  void PlaceTriggers(BodyNode& b) {
    const btTransform& bodyTransform = b.rb->getWorldTransform();
    // Triggers don't fall asleep on their own account: they copy the body's state, and those of a
    // kinematic body stay awake.
    const int state = b.kinematic || b.rb->isActive() ? ACTIVE_TAG : ISLAND_SLEEPING;
    for (ColliderNode* m : b.members) {
      if (!m->isTrigger || !m->ownInWorld) continue;
      const btTransform t = bodyTransform * m->local;
      if (m->own->getActivationState() != state) m->own->forceActivationState(state);
      // The state is set before this test because a body can fall asleep or wake without moving. A
      // resized trigger goes on even at an unchanged pose, since its bounds are out of date.
      if (!m->resized && t == m->own->getWorldTransform()) continue;
      m->resized = false;
      m->own->setWorldTransform(t);
      m->own->setInterpolationWorldTransform(t);
      world.updateSingleAabb(m->own.get());
    }
  }

  // Builds the compound, mass, flags and triggers anew from the current members. Dead colliders
  // must have left the member list before, because their object and collider pointers are null.
  void Rebuild(BodyNode& b) {
    btRigidBody& rb = *b.rb;
    RigidBody& settings = *b.rigidBody;
    // The body leaves the world before its shape and mass change and joins again at the end, so
    // that Bullet forms its pairs again under the new layers.
    if (b.inWorld) world.removeRigidBody(&rb);
    b.inWorld = false;
    for (ColliderNode* m : b.members) RemoveOwn(*m);

    b.position = b.object->GetWorldPosition();
    b.rotation = b.object->GetWorldRotation();
    const btTransform bodyTransform(ToBt(b.rotation), ToBt(b.position));
    rb.setWorldTransform(bodyTransform);
    rb.setInterpolationWorldTransform(bodyTransform);

    // Registration order, so that rebuilding gives the same compound every time.
    std::sort(b.members.begin(), b.members.end(),
              [](const ColliderNode* x, const ColliderNode* y) { return x->serial < y->serial; });
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.members.size()));
    b.children.clear();
    uint32_t bits = 0;
    uint32_t meet = 0;
    float smallest = std::numeric_limits<float>::max();
    for (ColliderNode* m : b.members) {
      // The pose and scale are reset so that UpdateMemberPose computes m->local for certain;
      // addChildShape and the trigger placement below depend on it.
      m->poseKnown = false;
      m->scale = glm::vec3(-1);
      UpdateMemberPose(b, *m);
      m->layerBits = LayerBit(m->layer);
      m->meetMask = LayerMask(shared, m->layer);
      // Triggers stay out of the compound and get their own objects, because the no-response flag
      // applies to a whole collision object. They add nothing to the body's layers, inertia or
      // smallest extent.
      if (m->isTrigger) {
        m->childIndex = -1;
        if (!m->own) m->own = std::make_unique<btCollisionObject>();
        m->own->setCollisionShape(m->shape.get());
        m->own->setUserPointer(m);
        // Moved by this world, never by the solver; it meets statics while its body is awake.
        m->own->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
      } else {
        // Must equal the child's position in the compound: ResolveCollider maps hits back through
        // it and SyncTransforms updates the child by it.
        m->childIndex = static_cast<int>(b.children.size());
        b.children.push_back(m);
        compound->addChildShape(m->local, m->shape.get());
        bits |= m->layerBits;
        meet |= m->meetMask;
        smallest = std::min(smallest, m->minExtent);
      }
    }
    b.layerBits = bits;
    b.meetMask = meet;
    // The new shape is set before b.compound is replaced below, since that assignment frees the
    // old compound, which the body still points to until here.
    rb.setCollisionShape(b.children.empty() ? static_cast<btCollisionShape*>(b.empty.get())
                                            : compound.get());
    b.compound = std::move(compound);

    b.kinematic = settings.kinematic_;
    if (b.kinematic) {
      // A mass of 0 makes Bullet flag the body as static, so the flags are corrected after this
      // call and not before it.
      rb.setMassProps(0, btVector3(0, 0, 0));
      rb.setCollisionFlags((rb.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                           btCollisionObject::CF_KINEMATIC_OBJECT);
    } else {
      const btScalar mass = settings.mass_;
      btVector3 inertia(0, 0, 0);
      if (b.children.empty()) {
        // Without solid children there is no shape to take inertia from. The formula is 0.4 * mass
        // * radius squared, so a mass of 2 gives 0.2 about each axis.
        const btScalar sphere = 0.4f * mass * 0.25f;  // a ball of radius 0.5
        inertia.setValue(sphere, sphere, sphere);
      } else {
        b.compound->calculateLocalInertia(mass, inertia);
      }
      // Bullet reads an inertia of 0 as infinite, which would stop all turning about that axis.
      // The small floor avoids this for very thin shapes.
      const btScalar least = 1e-6f * mass;
      inertia.setValue(std::max(inertia.x(), least), std::max(inertia.y(), least),
                       std::max(inertia.z(), least));
      rb.setMassProps(mass, inertia);
      rb.setCollisionFlags(rb.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT |
                                                      btCollisionObject::CF_KINEMATIC_OBJECT));
    }
    // The world-space inertia depends on both the rotation and the mass set above, so it is
    // refreshed after them.
    rb.updateInertiaTensor();
    if (settings.continuous_ && !b.kinematic && !b.children.empty()) {
      // Bullet does its continuous test only when a step moves the body further than this. For a
      // cube of side 1 the smallest half extent is 0.5, so both threshold and sphere radius are
      // 0.25; a threshold of 0 turns the test off.
      rb.setCcdMotionThreshold(smallest * 0.5f);
      rb.setCcdSweptSphereRadius(smallest * 0.5f);
    } else {
      rb.setCcdMotionThreshold(0);
    }
    rb.setSleepingThresholds(kSleepLinear, kSleepAngular);
    settings.ApplySettings();
    // Bullet looks at shape and flags when a body joins, so this waits until they are final.
    world.addRigidBody(&rb);
    b.inWorld = true;
    for (ColliderNode* m : b.members) {
      if (!m->isTrigger) continue;
      const btTransform t = bodyTransform * m->local;
      m->own->setWorldTransform(t);
      m->own->setInterpolationWorldTransform(t);
      m->own->forceActivationState(ACTIVE_TAG);
      world.addCollisionObject(m->own.get(), btBroadphaseProxy::DefaultFilter,
                               btBroadphaseProxy::AllFilter);
      m->ownInWorld = true;
    }
    b.dirty = false;
  }

  // Applies every registration change: drops what left, finds each collider's body, rebuilds
  // bodies whose set of colliders or structural settings changed. Never runs inside callbacks.
  void SyncStructure() {
    bool bodyLeft = false;
    for (auto& b : bodies) {
      if (!b->dead) continue;
      bodyLeft = true;
      if (b->inWorld) world.removeRigidBody(b->rb.get());
      b->inWorld = false;
      for (ColliderNode* m : b->members) {
        RemoveOwn(*m);
        m->body = nullptr;
        m->childIndex = -1;
        m->placed = false;
      }
      b->members.clear();
      b->children.clear();
    }
    if (bodyLeft) std::erase_if(bodies, [](const auto& b) { return b->dead; });

    bool colliderLeft = false;
    for (auto& c : colliders) {
      if (!c->dead) continue;
      colliderLeft = true;
      RemoveOwn(*c);
      if (c->body) {
        std::erase(c->body->members, c.get());
        c->body->dirty = true;
        c->body = nullptr;
      }
    }

    const uint64_t treeVersion = scene ? scene->TreeVersion() : 0;
    const bool ownersKnown =
        scene && treeVersion == ownersTreeVersion && bodiesVersion == ownersBodiesVersion;
    for (auto& node : colliders) {
      ColliderNode& c = *node;
      if (c.dead) continue;
      BodyNode* owner = ownersKnown && c.placed ? c.body : FindOwner(*c.object);
      const bool trigger = c.collider->IsTrigger();
      const int layer = c.object->GetLayer();
      if (c.placed && owner == c.body && trigger == c.isTrigger && layer == c.layer &&
          !layersChanged)
        continue;
      Unplace(c);
      c.isTrigger = trigger;
      c.layer = layer;
      c.layerBits = LayerBit(layer);
      c.meetMask = LayerMask(shared, layer);
      if (owner) {
        c.body = owner;
        owner->members.push_back(&c);
        owner->dirty = true;
        c.placed = true;
      } else {
        PlaceStatic(c);
      }
    }

    ownersTreeVersion = treeVersion;
    ownersBodiesVersion = bodiesVersion;

    for (auto& b : bodies)
      if (b->dirty || layersChanged) Rebuild(*b);
    layersChanged = false;
    // Only now: until the rebuilds above, old compounds still held these colliders' shapes. Not
    // while contact hooks run (a hook's ray cast syncs): the contacts still to be delivered hold
    // these nodes, and read their dead flag; the sync after the hooks frees them.
    if (colliderLeft && !dispatching)
      std::erase_if(colliders, [](const auto& c) { return c->dead; });
  }

  // Pushes object transforms and scales into the simulation.
  void SyncTransforms() {
    for (auto& node : bodies) {
      BodyNode& b = *node;
      if (!b.inWorld) continue;
      btRigidBody& rb = *b.rb;
      const glm::vec3 position = b.object->GetWorldPosition();
      const glm::quat rotation = b.object->GetWorldRotation();
      // Compared with the pose last exchanged with the object. PullBodies stores what it wrote, so
      // the simulation's own motion doesn't show up here as a move from outside.
      const bool moved = position != b.position || rotation != b.rotation;
      if (moved) {
        b.position = position;
        b.rotation = rotation;
        const btTransform t(ToBt(rotation), ToBt(position));
        rb.setWorldTransform(t);
        // A kinematic body keeps its previous pose as interpolation pose: the step turns the
        // difference into its velocity, so that it pushes what it moves into.
        if (!b.kinematic) {
          rb.setInterpolationWorldTransform(t);
          rb.activate(true);
        }
      }
      bool reshaped = false;
      for (ColliderNode* m : b.members) {
        // UpdateMemberPose reads the collider's object, which is null once it is dead, so the dead
        // test has to stand first.
        if (m->dead || !UpdateMemberPose(b, *m)) continue;
        if (m->isTrigger) {
          // Triggers must turn off here: their childIndex is -1 and they have no entry in the
          // compound.
          m->resized = true;  // PlaceTriggers refreshes its bounds
          continue;
        }
        // The last argument makes the compound recompute its local bounds, which updateSingleAabb
        // below then uses.
        b.compound->updateChildTransform(m->childIndex, m->local, true);
        reshaped = true;
      }
      if (reshaped) rb.activate(true);
      if (moved || reshaped) world.updateSingleAabb(&rb);
      // Called even if nothing moved, because the triggers also have to follow the body's sleep
      // state.
      PlaceTriggers(b);
    }
    for (auto& c : colliders)
      if (!c->dead && c->placed && !c->body) SyncStatic(*c);
  }

  // Bullet skips a pair when both objects are inactive, so sleeping statics cost nothing next to
  // resting bodies. Statics that belong to a moving body's triggers are left to PlaceTriggers.
  void SleepSettledStatics() {
    for (auto& c : colliders) {
      if (c->dead || !c->ownInWorld || c->body) continue;
      if (c->awakeUntilStep < stepIndex && c->own->getActivationState() != ISLAND_SLEEPING)
        c->own->forceActivationState(ISLAND_SLEEPING);
    }
  }

  void Sync() {
    // Structure comes first: the transform pass relies on members, child indices and collision
    // objects that it sets up.
    SyncStructure();
    SyncTransforms();
  }

  void PrepareStep() {
    for (auto& node : bodies) {
      BodyNode& b = *node;
      if (!b.inWorld) continue;
      b.before = b.rb->getWorldTransform();
      b.velocityBefore = b.rb->getLinearVelocity();
      // The gyroscopic term of a body that does not turn in this step (no spin, no torque to
      // start one) is exactly zero, yet the solver works it out for every body it is asked to:
      // a tenth of the step with many balloons at rest (their rotation is frozen). It is asked
      // only for bodies that turn.
      const int flags = b.rb->getFlags();
      const bool turns = !b.rb->getAngularVelocity().isZero() || !b.rb->getTotalTorque().isZero();
      const int gyroscopic = turns ? flags | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY
                                   : flags & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
      if (gyroscopic != flags) b.rb->setFlags(gyroscopic);
    }
  }

  // Writes the dynamic bodies' new poses back into their objects.
  void PullBodies() {
    for (auto& node : bodies) {
      BodyNode& b = *node;
      if (!b.inWorld || b.kinematic || !b.rb->isActive()) continue;
      const btTransform& t = b.rb->getWorldTransform();
      if (t == b.before) continue;
      b.object->SetWorldPosition(ToGlm(t.getOrigin()));
      b.object->SetWorldRotation(glm::normalize(ToGlm(t.getRotation())));
      // Read back instead of copied from t: going through a parent's transform can round the
      // values. Without this, the next SyncTransforms would take the difference for an outside
      // move, place the body again and keep waking it.
      b.position = b.object->GetWorldPosition();
      b.rotation = b.object->GetWorldRotation();
      // Raycasts from callbacks run without a sync, so the bounds have to match the new pose
      // before the contacts are delivered.
      world.updateSingleAabb(b.rb.get());
      PlaceTriggers(b);
    }
  }

  // Reduces Bullet's contact points to one entry per collider pair; index maps a pair key to its
  // place in touches. It reads last step's touching set, so Step may replace that set only
  // afterwards.
  void CollectTouches(std::vector<Touch>& touches, std::unordered_map<uint64_t, size_t>& index) {
    const int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
      const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
      for (int j = 0; j < manifold->getNumContacts(); ++j) {
        const btManifoldPoint& p = manifold->getContactPoint(j);
        const btScalar distance = p.getDistance();
        if (distance > kKeepDistance) continue;
        ColliderNode* a = ResolveCollider(manifold->getBody0(), p.m_index0);
        ColliderNode* b = ResolveCollider(manifold->getBody1(), p.m_index1);
        // A body's manifold can cover children on several layers, so the layers of this exact pair
        // are tested again.
        if (!Usable(a) || !Usable(b) || a == b || !LayersMeet(shared, a->layer, b->layer)) continue;
        const uint64_t key = PairKey(a, b);
        // Touching starts at overlap and ends above kKeepDistance. A gap of 0.01 counts only if
        // the pair touched after the last step, and 0.03 doesn't count at all, so a pair that
        // jitters on its surface doesn't enter again and again.
        if (distance > 0 && !touching.contains(key)) continue;  // near, but never touched
        const btVector3 point = (p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f;
        auto [it, inserted] = index.try_emplace(key, touches.size());
        if (inserted) {
          touches.push_back({a, b, point, p.m_normalWorldOnB, distance});
        } else if (Touch& t = touches[it->second]; distance < t.distance) {
          t.point = point;
          // Another manifold may list the two colliders the other way round. The entry keeps its
          // first order, so the normal is turned to match.
          t.normalOnB = t.a == a ? p.m_normalWorldOnB : -p.m_normalWorldOnB;
          t.distance = distance;
        }
      }
    }
  }

  // Sweeps each continuous body's colliders along this step's motion: what the step jumped over
  // is touched too, in order along the path.
  void Sweep(std::vector<Touch>& touches, std::unordered_map<uint64_t, size_t>& index) {
    std::vector<SweepCallback::Hit> hits;
    std::vector<ColliderNode*> sweepers;
    for (auto& node : bodies) {
      BodyNode& b = *node;
      if (!b.inWorld || b.kinematic || !b.rigidBody->continuous_) continue;
      const btTransform& after = b.rb->getWorldTransform();
      if (after == b.before) continue;
      hits.clear();
      sweepers.clear();
      for (ColliderNode* m : b.members) {
        if (!Usable(m)) continue;
        SweepCallback callback(*m);
        world.convexSweepTest(m->shape.get(), b.before * m->local, after * m->local, callback);
        for (const auto& hit : callback.hits) {
          hits.push_back(hit);
          sweepers.push_back(m);
        }
      }
      std::vector<size_t> order(hits.size());
      for (size_t i = 0; i < order.size(); ++i) order[i] = i;
      // Nearest first; hits at the same distance by the pair's ids, not the order found.
      std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        if (hits[x].fraction != hits[y].fraction) return hits[x].fraction < hits[y].fraction;
        return PairKey(sweepers[x], hits[x].collider) < PairKey(sweepers[y], hits[y].collider);
      });
      for (size_t i : order) {
        const uint64_t key = PairKey(sweepers[i], hits[i].collider);
        if (!index.try_emplace(key, touches.size()).second) continue;
        touches.push_back({sweepers[i], hits[i].collider, hits[i].point, hits[i].normal, 0});
      }
    }
  }

  glm::vec3 VelocityOf(const ColliderNode& c) const {
    const BodyNode* b = c.body;
    if (!b || b->dead || !b->inWorld) return glm::vec3(0);
    // Bullet works out a kinematic body's velocity from its change of pose during the step, so
    // that one is read afterwards. Dynamic bodies use the value saved before the solver ran, and
    // statics count as still.
    return ToGlm(b->kinematic ? b->rb->getLinearVelocity() : b->velocityBefore);
  }

  // What `sideA`'s collider (else b's) is told of a new pair, as the step left the two.
  Contact MakeContact(const Touch& t, bool sideA, bool trigger) const {
    const ColliderNode& self = sideA ? *t.a : *t.b;
    const ColliderNode& other = sideA ? *t.b : *t.a;
    Contact contact;
    contact.other = other.object;
    contact.otherRef = other.object;
    contact.otherLayer = other.object->GetLayer();
    contact.otherCollider = other.collider;
    contact.collider = self.collider;
    contact.point = ToGlm(t.point);
    const glm::vec3 normal = ToGlm(t.normalOnB);
    contact.normal = sideA ? normal : -normal;
    if (glm::dot(contact.normal, contact.normal) > 0)
      contact.normal = glm::normalize(contact.normal);
    contact.relativeVelocity = VelocityOf(self) - VelocityOf(other);
    contact.isTrigger = trigger;
    return contact;
  }

  // Keeps the step's new pairs for DispatchContacts, in delivery order: first the pairs touching
  // at the step's end, by their pair of ids; then those a sweep found (touches[swept..]), as
  // Sweep ordered them: body by body in the order the bodies joined, nearest first.
  void Buffer(const std::vector<Touch>& touches, std::vector<size_t> enters, size_t swept) {
    const auto sweptFrom =
        std::partition_point(enters.begin(), enters.end(), [swept](size_t i) { return i < swept; });
    std::sort(enters.begin(), sweptFrom, [&](size_t x, size_t y) {
      return PairKey(touches[x].a, touches[x].b) < PairKey(touches[y].a, touches[y].b);
    });
    pending.clear();
    for (size_t i : enters) {
      const Touch& t = touches[i];
      const bool trigger = t.a->isTrigger || t.b->isTrigger;
      if (!trigger && !IsDynamic(t.a) && !IsDynamic(t.b)) continue;
      const bool aFirst = t.a->serial < t.b->serial;
      pending.push_back({aFirst ? t.a : t.b, aFirst ? t.b : t.a, MakeContact(t, aFirst, trigger),
                         MakeContact(t, !aFirst, trigger), trigger});
    }
  }

  // The hooks of every enabled component of `self`'s object, while both colliders take part.
  void Deliver(ColliderNode& self, const ColliderNode& other, const Contact& contact,
               bool trigger) {
    if (self.dead || other.dead) return;
    Object& object = *self.object;
    // By index and size each time round: a hook may add components.
    for (size_t i = 0; i < object.GetComponents().size(); ++i) {
      if (self.dead || other.dead) return;  // a hook destroyed or deactivated one of the two
      Component& component = *object.GetComponents()[i];
      if (!component.IsActiveAndEnabled()) continue;
      if (trigger) {
        DispatchTriggerEnter(component, contact);
      } else {
        DispatchCollisionEnter(component, contact);
      }
    }
  }

  void DispatchContacts() {
    if (pending.empty()) return;
    // Taken out first: the hooks may do anything between steps, a ray cast included.
    const std::vector<Enter> enters = std::move(pending);
    pending.clear();
    dispatching = true;
    leftDuringDispatch = false;
    for (const Enter& e : enters) {
      Deliver(*e.first, *e.second, e.toFirst, e.trigger);
      Deliver(*e.second, *e.first, e.toSecond, e.trigger);
    }
    dispatching = false;
    // What the hooks destroyed or deactivated leaves the simulation now.
    if (leftDuringDispatch) SyncStructure();
  }

  void Step(float step) {
    Sync();
    SleepSettledStatics();
    PrepareStep();
    world.stepSimulation(step, 0);
    ++stepIndex;
    PullBodies();

    std::vector<Touch> touches;
    std::unordered_map<uint64_t, size_t> index;
    CollectTouches(touches, index);
    const size_t swept = touches.size();
    Sweep(touches, index);
    std::unordered_set<uint64_t> now;
    now.reserve(touches.size());
    std::vector<size_t> enters;
    for (size_t i = 0; i < touches.size(); ++i) {
      const uint64_t key = PairKey(touches[i].a, touches[i].b);
      now.insert(key);
      if (!touching.contains(key)) enters.push_back(i);
    }
    touching.swap(now);
    Buffer(touches, std::move(enters), swept);
  }
};

// Creates the world on first use and adds it to the scene, so later calls return the same one.
PhysicsWorld& PhysicsWorld::Of(Scene& scene) {
  if (auto* world = scene.GetSystem<PhysicsWorld>()) return *world;
  return scene.AddSystem(std::make_unique<PhysicsWorld>());
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SetGravity(const glm::vec3& gravity) {
  impl_->shared.gravity = ToBt(gravity);
  impl_->world.setGravity(ToBt(gravity));
  for (auto& b : impl_->bodies) {
    if (b->dead) continue;
    // Setting the world's gravity makes Bullet write it into bodies as well, so each body's own
    // settings are applied again after it.
    b->rigidBody->ApplySettings();
    // A sleeping body would stay where it rests despite the new gravity, so it has to be woken.
    if (b->rigidBody->UsesGravity()) b->rb->activate(true);
  }
}

glm::vec3 PhysicsWorld::GetGravity() const {
  return ToGlm(impl_->shared.gravity);
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
  assert(a >= 0 && a < kLayerCount && b >= 0 && b < kLayerCount);
  // Builds without asserts ignore layers out of range and leave the masks alone.
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return;
  auto& masks = impl_->shared.layerMasks;
  const auto ua = static_cast<size_t>(a);
  const auto ub = static_cast<size_t>(b);
  // Both halves of the matrix are written: separating layers 2 and 5 clears bit 5 in mask 2 and
  // bit 2 in mask 5. LayerFilter relies on this, since it tests one direction.
  if (collide) {
    masks[ua] |= LayerBit(b);
    masks[ub] |= LayerBit(a);
  } else {
    masks[ua] &= ~LayerBit(b);
    masks[ub] &= ~LayerBit(a);
  }
  impl_->layersChanged = true;
}

bool PhysicsWorld::GetLayerCollision(int a, int b) const {
  return LayersMeet(impl_->shared, a, b);
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                                float maxDistance, uint32_t layerMask,
                                                TriggerQuery triggers) {
  const float length = glm::length(direction);
  if (!(length > 1e-12f) || !(maxDistance > 0) || std::isnan(length)) return std::nullopt;
  impl_->Sync();
  const float reach = std::min(maxDistance, kMaxRayDistance);
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + direction / length * reach);
  RayCallback callback(layerMask, triggers == TriggerQuery::kInclude);
  impl_->world.rayTest(from, to, callback);
  if (!callback.hit) return std::nullopt;
  RaycastHit hit;
  hit.point = ToGlm(from.lerp(to, callback.m_closestHitFraction));
  hit.normal = ToGlm(callback.normal.fuzzyZero() ? callback.normal : callback.normal.normalized());
  hit.distance = callback.m_closestHitFraction * reach;
  hit.object = callback.hit->object;
  hit.objectRef = callback.hit->object;
  hit.collider = callback.hit->collider;
  return hit;
}

void PhysicsWorld::SyncTransforms() {
  impl_->Sync();
}

size_t PhysicsWorld::BodyCount() const {
  // Nodes of bodies that have left stay in the list until the next sync, so they are not counted.
  return static_cast<size_t>(std::count_if(impl_->bodies.begin(), impl_->bodies.end(),
                                           [](const auto& b) { return !b->dead; }));
}

size_t PhysicsWorld::ColliderCount() const {
  return static_cast<size_t>(std::count_if(impl_->colliders.begin(), impl_->colliders.end(),
                                           [](const auto& c) { return !c->dead; }));
}

void PhysicsWorld::OnFixedStep(Scene&, float step) {
  impl_->Step(step);
}

void PhysicsWorld::OnAfterFixedStep(Scene&) {
  impl_->DispatchContacts();
}

// Colliders and bodies, whatever their own type derives them to, join as the scene enables them.
void PhysicsWorld::OnComponentEnabled(Component& component) {
  const uint32_t kinds = impl_->kinds.Of(component);
  if (kinds & kCollider) {
    Register(static_cast<Collider&>(component));
  } else if (kinds & kBody) {
    Register(static_cast<RigidBody&>(component));
  }
}

void PhysicsWorld::OnComponentDisabled(Component& component) {
  const uint32_t kinds = impl_->kinds.Of(component);
  if (kinds & kCollider) {
    Unregister(static_cast<Collider&>(component));
  } else if (kinds & kBody) {
    Unregister(static_cast<RigidBody&>(component));
  }
}

void PhysicsWorld::Register(Collider& collider) {
  if (collider.node_) return;
  impl_->scene = &collider.GetObject().GetScene();
  auto node = std::make_unique<ColliderNode>();
  node->collider = &collider;
  node->object = &collider.GetObject();
  node->shared = &impl_->shared;
  node->serial = impl_->nextSerial++;
  node->kind = collider.Describe().kind;
  node->shape = MakeShape(node->kind);
  node->shape->setUserPointer(node.get());
  collider.node_ = node.get();
  impl_->colliders.push_back(std::move(node));
}

// Marks the node and cuts its links to the component, but leaves the collision objects and shape
// alive until SyncStructure has taken them out of Bullet.
void PhysicsWorld::Unregister(Collider& collider) {
  ColliderNode* node = collider.node_;
  if (!node) return;
  node->dead = true;
  node->collider = nullptr;
  node->object = nullptr;
  collider.node_ = nullptr;
  if (impl_->dispatching) impl_->leftDuringDispatch = true;
}

void PhysicsWorld::Register(RigidBody& body) {
  if (body.node_) return;
  Object& object = body.GetObject();
  if (impl_->bodyByObject.contains(&object)) return;  // one body per object; a second is inert
  auto node = std::make_unique<BodyNode>();
  node->rigidBody = &body;
  node->object = &object;
  node->shared = &impl_->shared;
  node->serial = impl_->nextSerial++;
  node->empty = std::make_unique<btEmptyShape>();
  btRigidBody::btRigidBodyConstructionInfo info(body.mass_, nullptr, node->empty.get());
  node->rb = std::make_unique<btRigidBody>(info);
  node->rb->setUserPointer(node.get());
  node->position = object.GetWorldPosition();
  node->rotation = object.GetWorldRotation();
  const btTransform t(ToBt(node->rotation), ToBt(node->position));
  node->rb->setWorldTransform(t);
  node->rb->setInterpolationWorldTransform(t);
  node->kinematic = body.kinematic_;
  if (!body.kinematic_) {
    node->rb->setLinearVelocity(ToBt(body.velocity_));
    node->rb->setAngularVelocity(ToBt(body.angularVelocity_));
  }
  body.node_ = node.get();
  body.ApplySettings();
  impl_->bodyByObject[&object] = node.get();
  ++impl_->bodiesVersion;
  impl_->bodies.push_back(std::move(node));
}

void PhysicsWorld::Unregister(RigidBody& body) {
  BodyNode* node = body.node_;
  if (!node) return;
  body.velocity_ = ToGlm(node->rb->getLinearVelocity());
  body.angularVelocity_ = ToGlm(node->rb->getAngularVelocity());
  if (auto it = impl_->bodyByObject.find(node->object);
      it != impl_->bodyByObject.end() && it->second == node)
    impl_->bodyByObject.erase(it);
  node->dead = true;
  node->rigidBody = nullptr;
  node->object = nullptr;
  body.node_ = nullptr;
  ++impl_->bodiesVersion;
  if (impl_->dispatching) impl_->leftDuringDispatch = true;
}

}  // namespace engine
