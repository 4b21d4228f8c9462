/*
 * Runs the Bullet world behind the engine's colliders, rigidbodies and wheels, and answers ray and
 * overlap queries against it. A registered component gets a record through its physics_ handle,
 * and the world's lists hold raw pointers to these records, so a removal must take the record out
 * of the lists before deleting it. A fixed step syncs changed transforms and fields into Bullet,
 * runs the wheels, applies forces, steps Bullet, writes poses back and then compares contacts with
 * the remembered ones to raise events. Queries flush newly added components first and otherwise
 * see the state of the last sync or step.
 */
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {
using namespace detail;

namespace {

// Broadphase pairing rules:
//  - parts of one body never pair with each other (nor with triggers riding on it);
//  - two solids pair when at least one is a non-kinematic body;
//  - a trigger pairs with anything that is on a body or has been moved by its transform.
bool OnBodyOrMoved(const ObjTag* t) {
  if (t->kind == ObjTag::Kind::Body) return true;
  auto* c = static_cast<const ColliderData*>(t);
  // SyncOwn sets moved once the transform of a bodiless collider has changed after it was
  // attached. Until then a static trigger and a static collider do not pair, which spares the work
  // for scenery that stands still.
  return c->body != nullptr || c->moved;
}
const BodyData* OwnerBody(const ObjTag* t) {
  if (t->kind == ObjTag::Kind::Body) return static_cast<const BodyData*>(t);
  return static_cast<const ColliderData*>(t)->body;
}
bool IsTrigger(const ObjTag* t) {
  return t->kind == ObjTag::Kind::Own && static_cast<const ColliderData*>(t)->c->isTrigger();
}
bool IsDynamicBody(const ObjTag* t) {
  return t->kind == ObjTag::Kind::Body && static_cast<const BodyData*>(t)->dynamic();
}

// Decides from the two tags alone. The owner test comes first, so a trigger riding on a body is
// turned away from that body's solid parts before the trigger rule could let it in. Two static
// colliders both have a null owner, and the check on ba keeps that from reading as the same body.
// A kinematic body against a static wall gives false; a dynamic one gives true.
bool ShouldPair(const ObjTag* a, const ObjTag* b) {
  if (!a || !b) return false;
  const BodyData* ba = OwnerBody(a);
  if (ba && ba == OwnerBody(b)) return false;
  bool ta = IsTrigger(a), tb = IsTrigger(b);
  if (ta || tb) return OnBodyOrMoved(a) || OnBodyOrMoved(b);
  return IsDynamicBody(a) || IsDynamicBody(b);
}

const ObjTag* TagOf(const btCollisionObject* o) { return static_cast<const ObjTag*>(o->getUserPointer()); }

struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
    return ShouldPair(TagOf(o0), TagOf(o1));
  }
};

// The collider a contact or ray hit belongs to: for a body, the compound child index says which.
ColliderData* Resolve(const ObjTag* t, int index) {
  if (!t) return nullptr;
  if (t->kind == ObjTag::Kind::Own) return const_cast<ColliderData*>(static_cast<const ColliderData*>(t));
  auto* b = static_cast<const BodyData*>(t);
  if (b->children.empty()) return nullptr;
  // An index that is missing or out of range falls back to the first part, so a hit on a body that
  // has parts still names a collider.
  if (index < 0 || index >= static_cast<int>(b->children.size())) return b->children.front();
  return b->children[static_cast<size_t>(index)];
}

Vector3 AbsV(Vector3 v) { return Vector3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }

// Builds the Bullet shape for a collider at this scale; fills the offset, volume and thickness.
void BuildShape(ColliderData& d, Vector3 scale, bool onDynamicBody) {
  Collider* c = d.c;
  scale = AbsV(scale);
  d.mesh.reset();
  btQuaternion axis = btQuaternion::getIdentity();
  switch (c->kind()) {
    case Collider::Kind::Box: {
      auto* b = static_cast<BoxCollider*>(c);
      // Half extents have a floor of 5 mm, so a flat box still makes a valid shape: size (2, 0, 2)
      // at scale 1 gives halves of (1, 0.005, 1) and a thickness of 0.01.
      Vector3 half = glm::max(AbsV(b->size()) * scale * 0.5f, Vector3(0.005f));
      auto* s = new btBoxShape(ToBt(half));
      float minHalf = std::min({half.x, half.y, half.z});
      // The margin is at most a fifth of the thinnest half, so it cannot swallow a thin box: a
      // half of 0.05 gets a margin of 0.01 instead of 0.04. The outer size stays the same, since
      // btBoxShape takes the margin out of its inner dimensions.
      s->setMargin(std::min(0.04f, minHalf * 0.2f));
      d.shape.reset(s);
      d.volume = 8.f * half.x * half.y * half.z;
      d.thickness = 2.f * minHalf;
      break;
    }
    case Collider::Kind::Sphere: {
      auto* sp = static_cast<SphereCollider*>(c);
      float r = std::max(0.001f, std::fabs(sp->radius()) * std::max({scale.x, scale.y, scale.z}));
      d.shape.reset(new btSphereShape(r));
      d.volume = 4.18879f * r * r * r;
      d.thickness = 2.f * r;
      break;
    }
    case Collider::Kind::Capsule: {
      auto* cp = static_cast<CapsuleCollider*>(c);
      int dir = Mathf::Clamp(cp->direction(), 0, 2);
      float along = scale[dir];
      // The scale along the axis stretches the height, and the larger of the other two scales the
      // radius. Radius 0.5, height 2 and direction 1 at scale (1, 3, 2) give r = 1 and h = 2 * 3 -
      // 2 * 1 = 4, the distance between the cap centres that Bullet expects. A height below two
      // radii gives h = 0, which is a sphere.
      float across = std::max(scale[(dir + 1) % 3], scale[(dir + 2) % 3]);
      float r = std::max(0.001f, std::fabs(cp->radius()) * across);
      float h = std::max(0.f, std::fabs(cp->height()) * along - 2.f * r);
      if (dir == 0)
        d.shape.reset(new btCapsuleShapeX(r, h));
      else if (dir == 2)
        d.shape.reset(new btCapsuleShapeZ(r, h));
      else
        d.shape.reset(new btCapsuleShape(r, h));
      d.volume = 3.14159f * r * r * (h + 1.33333f * r);
      d.thickness = 2.f * r;
      break;
    }
    case Collider::Kind::Mesh: {
      auto* m = static_cast<MeshCollider*>(c);
      const auto& v = m->vertices();
      const auto& idx = m->indices();
      d.volume = 0.f;
      d.thickness = 1e9f;  // never swept
      if (v.empty() || idx.size() < 3) {
        d.shape.reset(new btEmptyShape());
        break;
      }
      if (onDynamicBody) {
        auto* hull = new btConvexHullShape();
        // Passing false puts off the bounds until recalcLocalAabb, so they are worked out once
        // instead of after each point.
        for (const Vector3& p : v) hull->addPoint(ToBt(p * scale), false);
        hull->recalcLocalAabb();
        d.shape.reset(hull);
        btVector3 mn, mx;
        hull->getAabb(btTransform::getIdentity(), mn, mx);
        btVector3 e = mx - mn;
        // The bounding box stands in for the hull's volume. RebuildBody uses it as the weight of
        // this part in the centre of mass, so a hull that fills little of its box weighs more than
        // its true share.
        d.volume = e.x() * e.y() * e.z();
        d.thickness = std::max(0.01f, std::min({e.x(), e.y(), e.z()}));
        break;
      }
      d.mesh = std::make_unique<btTriangleMesh>();
      for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        auto at = [&](int k) -> Vector3 {
          // A vertex index out of range reads as the origin instead of reaching past the array.
          // The loop bound also drops an unfinished last triangle: 7 indices make 2 triangles.
          return (k >= 0 && static_cast<size_t>(k) < v.size()) ? v[static_cast<size_t>(k)] * scale : Vector3(0.f);
        };
        d.mesh->addTriangle(ToBt(at(idx[i])), ToBt(at(idx[i + 1])), ToBt(at(idx[i + 2])), false);
      }
      // The triangle shape reads its data from d.mesh without owning it, which is why the record
      // keeps the mesh beside the shape.
      d.shape.reset(new btBvhTriangleMeshShape(d.mesh.get(), true));
      break;
    }
  }
  if (c->kind() == Collider::Kind::Capsule) (void)axis;
  d.shapeOffset = btTransform(axis, ToBt(c->center() * scale));
  d.shape->setUserPointer(&d);
}

// Writes the shape's own floats, then seven more: three for scale, three for centre and one for
// the trigger flag. SameKey finds those seven by counting from the end, so a value added here must
// be added there too. A box key has 4 + 7 = 11 values.
void KeyOf(const ColliderData& d, std::vector<float>& out, Vector3 s) {
  out.clear();
  d.c->ShapeKey(out);
  out.push_back(s.x);
  out.push_back(s.y);
  out.push_back(s.z);
  out.push_back(d.c->center().x);
  out.push_back(d.c->center().y);
  out.push_back(d.c->center().z);
  out.push_back(d.c->isTrigger() ? 1.f : 0.f);
}
void KeyOf(const ColliderData& d, std::vector<float>& out) { KeyOf(d, out, d.c->transform()->lossyScale()); }

// Whether KeyOf(d, out, s) would still give d.key, without building the key again.
bool SameKey(const ColliderData& d, Vector3 s) {
  const std::vector<float>& k = d.key;
  // A record that has not been attached yet has an empty key. Without this test the subtraction
  // below would wrap round to a huge count.
  if (k.size() < 7) return false;
  const Collider* c = d.c;
  const size_t n = k.size() - 7;
  const float* tail = k.data() + n;
  return tail[0] == s.x && tail[1] == s.y && tail[2] == s.z && tail[3] == c->center().x && tail[4] == c->center().y &&
         tail[5] == c->center().z && tail[6] == (c->isTrigger() ? 1.f : 0.f) && c->ShapeKeyIs(k.data(), n);
}

// Behaviours that hear about a collider: those on its object, and on its body's object if different.
void Receivers(Collider* c, std::vector<Behaviour*>& out) {
  out.clear();
  if (!c) return;
  auto add = [&](GameObject* g) {
    if (!g || g->destroyed() || !g->activeInHierarchy()) return;
    for (auto& comp : g->components())
      if (auto* b = dynamic_cast<Behaviour*>(comp.get()))
        if (!b->destroyed()) out.push_back(b);
  };
  GameObject* own = c->gameObject();
  add(own);
  if (Rigidbody* rb = c->attachedRigidbody())
    if (rb->gameObject() != own) add(rb->gameObject());
}

// A callback to raise once the step is finished. KeyFor and ThingKeyFor put the lower id in a, and
// contacts and relVel are stored from its side, so Deliver has to turn them round for b.
struct Event {
  enum Type { TriggerEnter, TriggerExit, CollisionEnter } type;
  Collider* a;
  Collider* b;
  std::vector<ContactPoint> contacts;  // a's view
  Vector3 relVel{0.f};                 // a minus b
};

// By the time contacts are read, the solver has already changed the live velocity, so the one
// saved before the step is used. A collider without a body counts as standing still.
Vector3 PreVelocity(Collider* c) {
  Rigidbody* rb = c ? c->attachedRigidbody() : nullptr;
  if (!rb || !rb->physics_.p) return Vector3(0.f);
  return FromBt(rb->physics_.p->preVel);
}

// Raises each event for both sides, with self and other swapped on the second pass. Receivers are
// gathered afresh for each side, so an object switched off by an earlier handler hears nothing
// more, and destroyed() is asked again before each call because a handler may destroy a behaviour
// further down the same list.
void Deliver(std::vector<Event>& events) {
  std::vector<Behaviour*> rec;
  for (Event& e : events) {
    for (int side = 0; side < 2; ++side) {
      Collider* self = side == 0 ? e.a : e.b;
      Collider* other = side == 0 ? e.b : e.a;
      Receivers(self, rec);
      if (rec.empty()) continue;
      if (e.type == Event::CollisionEnter) {
        Collision col;
        col.collider = other;
        col.gameObject = other->gameObject();
        col.transform = other->transform();
        col.rigidbody = other->attachedRigidbody();
        col.relativeVelocity = side == 0 ? e.relVel : -e.relVel;
        col.contacts = e.contacts;
        for (ContactPoint& cp : col.contacts) {
          // A contact normal points towards the side being told, so the stored one, which is a's
          // view, is turned round for b. Point and separation read the same from both sides.
          if (side == 1) cp.normal = -cp.normal;
          cp.thisCollider = self;
          cp.otherCollider = other;
        }
        for (Behaviour* b : rec)
          if (!b->destroyed()) b->OnCollisionEnter(col);
      } else {
        for (Behaviour* b : rec) {
          if (b->destroyed()) continue;
          if (e.type == Event::TriggerEnter)
            b->OnTriggerEnter(*other);
          else
            b->OnTriggerExit(*other);
        }
      }
    }
  }
}

// Collects the triggers a moving shape sweeps through.
struct TriggerSweep : btCollisionWorld::ConvexResultCallback {
  const BodyData* self;
  std::vector<ColliderData*> found;
  explicit TriggerSweep(const BodyData* s) : self(s) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* t = TagOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
    if (!t || !IsTrigger(t)) return false;
    // Triggers riding on this body travel with it, so the sweep would otherwise count them as
    // passed through.
    return static_cast<const ColliderData*>(t)->body != self;
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
    auto* d = const_cast<ColliderData*>(static_cast<const ColliderData*>(TagOf(r.m_hitCollisionObject)));
    if (std::find(found.begin(), found.end(), d) == found.end()) found.push_back(d);
    // The closest fraction is left as it was, so a trigger further along the path is still
    // reported. Shortening it would lose the triggers behind the first one.
    return m_closestHitFraction;
  }
};

// The lower id goes first, so a pair has one key whichever way round Bullet reports it: ids 7 and
// 3 give (3, 7), with collider 3 as a. The touching map relies on this to recognise a pair from
// one step to the next.
PairKey KeyFor(ColliderData* x, ColliderData* y, PairState& st, bool trigger) {
  if (x->id > y->id) std::swap(x, y);
  st.a = x->c;
  st.b = y->c;
  st.trigger = trigger;
  return {x->id, y->id};
}

// Solids start touching within kContactStart of each other and stay in contact while they come
// within kContactHold at least once every kContactRelease seconds.
constexpr float kContactStart = 0.01f;
constexpr float kContactHold = 0.25f;
constexpr float kContactRelease = 0.3f;

// The thing a solid part belongs to: its body, or the collider itself when it has none.
unsigned long ThingId(const ColliderData* d) { return d->body ? d->body->id : d->id; }

PairKey ThingKeyFor(ColliderData* x, ColliderData* y, ContactState& st) {
  // Bodies and colliders draw their ids from the same counter, so a body and a lone collider
  // cannot end up with the same thing id.
  if (ThingId(x) > ThingId(y)) std::swap(x, y);
  st.a = x->c;
  st.b = y->c;
  return {ThingId(x), ThingId(y)};
}

// The Bullet object a solid part collides as: its body's, or its own.
const btCollisionObject* CollisionObjectOf(const Collider* c) {
  const ColliderData* d = c ? c->physics_.p : nullptr;
  if (!d) return nullptr;
  if (d->body) return d->body->body.get();
  return d->own.get();
}

// Whether two things in a remembered contact are still within kContactHold of each other (the
// step's contact points only reach a couple of centimetres out).
bool StillClose(PhysicsWorld::Impl& w, const ContactState& cs) {
  const btCollisionObject* a = CollisionObjectOf(cs.a);
  const btCollisionObject* b = CollisionObjectOf(cs.b);
  if (!a || !b) return false;
  btVector3 aMin, aMax, bMin, bMax;
  a->getCollisionShape()->getAabb(a->getWorldTransform(), aMin, aMax);
  b->getCollisionShape()->getAabb(b->getWorldTransform(), bMin, bMax);
  btVector3 pad(kContactHold, kContactHold, kContactHold);
  // The cheap box test turns away distant pairs before the exact one. Padding one of the two boxes
  // by the holding distance is enough to keep pairs that are up to 0.25 apart.
  if (!TestAabbAgainstAabb2(aMin - pad, aMax + pad, bMin, bMax)) return false;
  struct Near : btCollisionWorld::ContactResultCallback {
    bool found = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
      if (cp.getDistance() <= kContactHold) found = true;
      return 0;
    }
  } cb;
  // Bullet's default threshold is 0, which would leave out points with a gap between the two
  // surfaces.
  cb.m_closestDistanceThreshold = kContactHold;
  w.world->contactPairTest(const_cast<btCollisionObject*>(a), const_cast<btCollisionObject*>(b), cb);
  return cb.found;
}

// A collider going away ends the contacts it stands for (silently: a contact has no exit call).
void DropContactsOf(PhysicsWorld::Impl& w, Collider* c) {
  // A contact between two things is remembered under the parts that touched first. When such a
  // part goes away the contact is forgotten, and if another part of the same body is still
  // touching, the next step raises a new OnCollisionEnter for it.
  for (auto it = w.contacts.begin(); it != w.contacts.end();) {
    if (it->second.a == c || it->second.b == c)
      it = w.contacts.erase(it);
    else
      ++it;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
  Impl& w = *impl_;
  // Bullet's default pools hold 4096 contact manifolds and 4096 pair algorithms, written through
  // when made: 4 ms of every start. A level keeps a few dozen manifolds; past the pools Bullet
  // takes from the heap, with the same results.
  btDefaultCollisionConstructionInfo pools;
  pools.m_defaultMaxPersistentManifoldPoolSize = 512;
  pools.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
  w.config = std::make_unique<btDefaultCollisionConfiguration>(pools);
  w.dispatcher = std::make_unique<btCollisionDispatcher>(w.config.get());
  w.broadphase = std::make_unique<btDbvtBroadphase>();
  w.solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  // The world keeps plain pointers to these four objects, so they must outlive it. Impl declares
  // them before the world for that reason.
  w.world = std::make_unique<btDiscreteDynamicsWorld>(w.dispatcher.get(), w.broadphase.get(), w.solver.get(),
                                                      w.config.get());
  w.filter = std::make_unique<PairFilter>();
  // With this callback set, Bullet asks ShouldPair in place of its own group and mask test, so the
  // filter values given when objects are added do not decide which pairs form.
  w.world->getPairCache()->setOverlapFilterCallback(w.filter.get());
  w.world->setGravity(btVector3(0, 0, 0));  // we integrate gravity ourselves, see FixedStep
  // Only what moved gets its bounds refreshed; static scenery stays put.
  w.world->setForceUpdateAllAabbs(false);
}

PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::Get() {
  static PhysicsWorld* world = new PhysicsWorld();  // lives for the process: components may outlive statics
  return *world;
}

void PhysicsWorld::Install() {
  PhysicsWorld& w = Get();
  // Installed right after a reset: whatever exits were queued belong to objects now gone.
  w.impl_->pendingExits.clear();
  w.impl_->contacts.clear();
  Engine::AddSystem(&w);
}

int PhysicsWorld::bodyCount() const { return static_cast<int>(impl_->bodies.size()); }
int PhysicsWorld::colliderCount() const { return static_cast<int>(impl_->all.size()); }
int PhysicsWorld::collidersLookedAtLastSync() const { return impl_->lookedAt; }

// ---- bodies ---------------------------------------------------------------------------------

namespace {

// Expresses the part's object in the frame of the body's object by undoing the body's rotation.
// Both positions are world positions, so parent scale is already in the result: an unrotated body
// at (10, 0, 0) and a part at (12, 1, 0) give relPos (2, 1, 0). A part on the body's own object
// gets the exact identity, free of rounding.
void ComputeRelPose(ColliderData& d, const Transform* bodyT) {
  const Transform* t = d.c->transform();
  if (t == bodyT) {
    d.relPos = Vector3(0.f);
    d.relRot = Quat::identity();
    return;
  }
  Quaternion br = bodyT->rotation();
  Quaternion inv = glm::inverse(br);
  d.relPos = inv * (t->position() - bodyT->position());
  d.relRot = glm::normalize(inv * t->rotation());
}

// Builds the compound shape, mass and pose again from the current parts and Rigidbody fields,
// while the btRigidBody itself and its velocities carry over. The body leaves the world before any
// of that changes and is added again at the end, so that Bullet registers it with its new state. A
// body without parts must work too, since AddBody calls this before any collider is attached.
void RebuildBody(PhysicsWorld::Impl& w, BodyData& bd) {
  Rigidbody* rb = bd.rb;
  Transform* bt = rb->transform();
  btVector3 lv(0, 0, 0), av(0, 0, 0);
  bool hadBody = bd.body != nullptr;
  if (hadBody) {
    lv = bd.body->getLinearVelocity();
    av = bd.body->getAngularVelocity();
  } else {
    // A first build starts from the pending velocities, which is where RemoveBody leaves them, so
    // a body taken out and added again goes on at its old speed.
    lv = ToBt(rb->pendingVelocity_);
    av = ToBt(rb->pendingAngularVelocity_);
  }
  if (bd.inWorld) {
    w.world->removeRigidBody(bd.body.get());
    bd.inWorld = false;
  }
  bd.mass = std::max(rb->mass, 1e-3f);
  bd.kinematic = rb->isKinematic;
  bd.freeze = rb->freezeRotation;

  // Centre of mass: explicit, or the volume-weighted centre of the solid parts.
  float vol = 0.f;
  Vector3 sum(0.f), plain(0.f);
  for (ColliderData* c : bd.children) {
    ComputeRelPose(*c, bt);
    Vector3 centre = c->relPos + c->relRot * FromBt(c->shapeOffset.getOrigin());
    sum += centre * c->volume;
    plain += centre;
    vol += c->volume;
  }
  if (rb->comExplicit_) {
    bd.com = rb->comLocal_;
  } else {
    // Parts of volume 1 and 3 centred at x = 0 and x = 4 give 12 / 4 = 3. Where the parts have no
    // volume, as with triangle meshes on a kinematic body, the plain average is used, here 2, and
    // a body without parts uses its own origin.
    bd.com = vol > 1e-9f ? sum / vol : (bd.children.empty() ? Vector3(0.f) : plain / float(bd.children.size()));
    rb->comLocal_ = bd.com;
  }

  auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(bd.children.size()));
  bd.thickness = 1e9f;
  for (size_t i = 0; i < bd.children.size(); ++i) {
    ColliderData* c = bd.children[i];
    // Bullet takes a body's origin as its centre of mass, so child poses are shifted by -com. The
    // body's pose below is shifted by +com, and the two cancel, leaving the parts where their
    // transforms put them.
    btTransform rel = MakeBt(c->relPos - bd.com, c->relRot) * c->shapeOffset;
    compound->addChildShape(rel, c->shape.get());
    c->childIndex = static_cast<int>(i);
    // The thinnest part sets how far the body may travel in one step before FixedStep sweeps for
    // triggers it may have jumped. Triangle meshes carry 1e9 and so do not lower it.
    bd.thickness = std::min(bd.thickness, c->thickness);
  }
  compound->setUserPointer(&bd);

  if (!bd.body) {
    btRigidBody::btRigidBodyConstructionInfo info(bd.mass, nullptr, compound.get());
    bd.body = std::make_unique<btRigidBody>(info);
    // The cast to ObjTag matters: TagOf reads the void pointer back as an ObjTag, so exactly that
    // base pointer has to be stored.
    bd.body->setUserPointer(static_cast<ObjTag*>(&bd));
  }
  btRigidBody* body = bd.body.get();
  // The body must point at the new compound before the move on the next line frees the old one.
  body->setCollisionShape(compound.get());
  bd.compound = std::move(compound);

  // Starting with these flags off keeps a body that turns from kinematic to dynamic, or gains its
  // first part, from holding on to its old state.
  int flags = body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT |
                                            btCollisionObject::CF_NO_CONTACT_RESPONSE);
  if (bd.children.empty()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  if (bd.kinematic) {
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body->setCollisionFlags(flags);
    // Mass 0 makes the body immovable for the solver, and it is kept from falling asleep because
    // its motion comes from the transform and not from forces.
    body->setMassProps(0, btVector3(0, 0, 0));
    body->setActivationState(DISABLE_DEACTIVATION);
  } else {
    body->setCollisionFlags(flags);
    btVector3 inertia(0, 0, 0);
    if (!bd.children.empty()) bd.compound->calculateLocalInertia(bd.mass, inertia);
    // Bullet reads zero inertia as a body that cannot be turned. A body without parts therefore
    // gets a tenth of its mass on each axis: mass 1500 gives 150.
    if (inertia.length2() < 1e-12f) inertia.setValue(bd.mass * 0.1f, bd.mass * 0.1f, bd.mass * 0.1f);
    body->setMassProps(bd.mass, inertia);
    body->forceActivationState(ACTIVE_TAG);
    body->setDeactivationTime(0);
  }
  // FixedStep applies gravity and drag itself, so Bullet's own are switched off here; otherwise
  // both would act.
  body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  body->setGravity(btVector3(0, 0, 0));
  body->setDamping(0, 0);
  body->setSleepingThresholds(0.05f, 0.05f);
  body->setAngularFactor(bd.freeze ? 0.f : 1.f);
  btTransform pose = MakeBt(bt->position() + bt->rotation() * bd.com, bt->rotation());
  body->setWorldTransform(pose);
  body->setInterpolationWorldTransform(pose);
  if (!bd.kinematic) {
    body->setLinearVelocity(lv);
    body->setAngularVelocity(bd.freeze ? btVector3(0, 0, 0) : av);
  } else {
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
  }
  // The world-space inertia depends on the pose just set, and FixedStep multiplies torque by it
  // before Bullet's step would refresh it.
  body->updateInertiaTensor();
  w.world->addRigidBody(body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  bd.inWorld = true;
  // Taking the version here keeps the next SyncBody from reading this pose as a move made by game
  // code.
  bd.lastVersion = bt->version();
}

// Searches upwards from the collider's own object and passes over a Rigidbody that has no record.
// While a body is being removed, its colliders therefore find the next body up, or none and become
// static.
Rigidbody* OwnerFor(Collider* c) {
  for (Transform* t = c->transform(); t; t = t->parent())
    if (auto* rb = t->gameObject()->GetComponent<Rigidbody>())
      if (rb->physics_.p) return rb;
  return nullptr;
}

// Takes the collider out of Bullet but keeps its record, ready for AttachToWorld. A trigger riding
// on a body has both an object of its own and a body, so both branches run for it, but the
// compound did not contain it and no rebuild follows. A solid part is erased from children before
// the rebuild, which would otherwise put it back in.
void DetachFromWorld(PhysicsWorld::Impl& w, ColliderData& d) {
  if (d.own) {
    w.world->removeCollisionObject(d.own.get());
    d.own.reset();
    w.owns.erase(std::remove(w.owns.begin(), w.owns.end(), &d), w.owns.end());
  }
  if (d.body) {
    auto& ch = d.body->children;
    auto& tr = d.body->triggers;
    bool wasChild = std::find(ch.begin(), ch.end(), &d) != ch.end();
    ch.erase(std::remove(ch.begin(), ch.end(), &d), ch.end());
    tr.erase(std::remove(tr.begin(), tr.end(), &d), tr.end());
    BodyData* b = d.body;
    d.body = nullptr;
    d.childIndex = -1;
    if (wasChild) RebuildBody(w, *b);
  }
}

void PlaceOwn(PhysicsWorld::Impl& w, ColliderData& d) {
  const Transform* t = d.c->transform();
  btTransform pose = MakeBt(t->position(), t->rotation()) * d.shapeOffset;
  d.own->setWorldTransform(pose);
  d.own->setInterpolationWorldTransform(pose);
  // On first placement the object is not in the world yet and has no bounds to refresh; they are
  // worked out when it is added.
  if (d.own->getBroadphaseHandle()) w.world->updateSingleAabb(d.own.get());
}

// Puts a collider into the world: as a part of its body, or as a standalone object.
void AttachToWorld(PhysicsWorld::Impl& w, ColliderData& d) {
  Rigidbody* rb = OwnerFor(d.c);
  BodyData* bd = w.BodyOf(rb);
  bool onDynamic = bd && !rb->isKinematic;
  KeyOf(d, d.key);
  BuildShape(d, d.c->transform()->lossyScale(), onDynamic);
  d.body = bd;
  // Solid parts live inside the body's compound and are done here. What follows is for objects of
  // their own: static colliders and triggers, including a trigger that rides on a body.
  if (bd && !d.c->isTrigger()) {
    bd->children.push_back(&d);
    RebuildBody(w, *bd);
    return;
  }
  if (bd) bd->triggers.push_back(&d);
  d.own = std::make_unique<btCollisionObject>();
  d.own->setCollisionShape(d.shape.get());
  d.own->setUserPointer(static_cast<ObjTag*>(&d));
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (d.c->isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  d.own->setCollisionFlags(flags);
  PlaceOwn(w, d);
  w.world->addCollisionObject(d.own.get(), btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter);
  // A solid static collider sleeps, so the world does not refresh its bounds every step (PlaceOwn
  // refreshes them when it moves); moving bodies still collide with it. Triggers stay awake so
  // their overlaps are looked at every step, whatever sleeps inside them.
  if (!d.c->isTrigger()) d.own->setActivationState(ISLAND_SLEEPING);
  d.lastVersion = d.c->transform()->version();
  d.scale = d.c->transform()->lossyScale();
  // New entries go to the end of owns with a higher number, so sorting by ownSeq in CollectDue
  // gives back the order of the list. A collider that is detached and attached again moves to the
  // end.
  d.ownSeq = ++w.ownSeq;
  w.owns.push_back(&d);
}

// Moves the colliders whose nearest registered body has changed, for instance after a body was
// added above them. Those below a nested body still find that one first and stay where they are,
// which avoids needless rebuilds.
void ReattachSubtree(PhysicsWorld::Impl& w, GameObject* root) {
  for (Collider* c : root->GetComponentsInChildren<Collider>(true)) {
    ColliderData* d = c->physics_.p;
    if (!d) continue;
    Rigidbody* want = OwnerFor(c);
    Rigidbody* have = d->body ? d->body->rb : nullptr;
    if (want == have) continue;
    DetachFromWorld(w, *d);
    AttachToWorld(w, *d);
  }
}

}  // namespace

void PhysicsWorld::AddBody(Rigidbody* rb) {
  Impl& w = *impl_;
  if (rb->physics_.p) return;
  auto* bd = new BodyData();
  bd->rb = rb;
  bd->id = w.nextId++;
  // The handle has to be set before ReattachSubtree, because OwnerFor passes over a Rigidbody
  // without one and the colliders below would stay static.
  rb->physics_.p = bd;
  w.bodies.push_back(bd);
  w.freshBodies.push_back(bd);
  // A new generation makes the wheels look up their body again at the next step.
  ++w.generation;
  RebuildBody(w, *bd);
  ReattachSubtree(w, rb->gameObject());
}

void PhysicsWorld::RemoveBody(Rigidbody* rb) {
  Impl& w = *impl_;
  BodyData* bd = rb->physics_.p;
  if (!bd) return;
  Vector3 v = FromBt(bd->body->getLinearVelocity()), av = FromBt(bd->body->getAngularVelocity());
  rb->pendingVelocity_ = v;
  rb->pendingAngularVelocity_ = av;
  // A copy, since the body's own lists are emptied before the parts are given a new place.
  std::vector<ColliderData*> parts = bd->children;
  parts.insert(parts.end(), bd->triggers.begin(), bd->triggers.end());
  if (bd->inWorld) w.world->removeRigidBody(bd->body.get());
  bd->inWorld = false;
  for (ColliderData* c : parts) {
    c->body = nullptr;  // no rebuild of a body on its way out
    c->childIndex = -1;
  }
  bd->children.clear();
  bd->triggers.clear();
  // Cleared before the parts are attached again below, so that OwnerFor passes over this body on
  // its way up.
  rb->physics_.p = nullptr;
  w.bodies.erase(std::remove(w.bodies.begin(), w.bodies.end(), bd), w.bodies.end());
  w.freshBodies.erase(std::remove(w.freshBodies.begin(), w.freshBodies.end(), bd), w.freshBodies.end());
  ++w.generation;
  // Its parts leave the world and come back as whatever owns them now (a parent body, or static).
  for (ColliderData* c : parts) {
    if (c->own) {
      w.world->removeCollisionObject(c->own.get());
      c->own.reset();
      w.owns.erase(std::remove(w.owns.begin(), w.owns.end(), c), w.owns.end());
    }
    // Parts whose object is destroyed or whose component is off stay out of Bullet; their records
    // remain registered until RemoveCollider deletes them.
    if (c->c->gameObject() && !c->c->gameObject()->destroyed() && c->c->isActiveAndEnabled()) AttachToWorld(w, *c);
  }
  delete bd;
}

// ---- colliders -------------------------------------------------------------------------------

void PhysicsWorld::AddCollider(Collider* c) {
  Impl& w = *impl_;
  if (c->physics_.p) return;
  auto* d = new ColliderData();
  d->c = c;
  d->id = w.nextId++;
  c->physics_.p = d;
  w.all.push_back(d);
  w.fresh.push_back(d);
  // Being a follower makes the transform appear in TakeChanged when it or an ancestor moves, and
  // onTransform leads from there back to the colliders on it. CollectDue needs both, and
  // RemoveCollider undoes both.
  c->transform()->AddFollower();
  w.onTransform[c->transform()].push_back(d);
  AttachToWorld(w, *d);
}

void PhysicsWorld::ColliderChanged(Collider* c) {
  ColliderData* d = c->physics_.p;
  // The flag keeps a collider in the list once, however many setters run before the next sync.
  // CollectDue clears it, and RemoveCollider uses it to know whether the list has to be searched.
  if (!d || d->changed) return;
  d->changed = true;
  impl_->changed.push_back(d);
}

void PhysicsWorld::RemoveCollider(Collider* c) {
  Impl& w = *impl_;
  ColliderData* d = c->physics_.p;
  if (!d) return;
  // Overlaps it was part of end now; the exits are raised after the next step.
  for (auto it = w.touching.begin(); it != w.touching.end();) {
    if (it->first.first == d->id || it->first.second == d->id) {
      if (it->second.trigger) w.pendingExits.push_back(it->second);
      it = w.touching.erase(it);
    } else {
      ++it;
    }
  }
  DropContactsOf(w, c);
  // For a solid part this rebuilds the body's compound, which must happen before the record is
  // deleted below, because the compound points at the shape the record owns.
  DetachFromWorld(w, *d);
  w.all.erase(std::remove(w.all.begin(), w.all.end(), d), w.all.end());
  w.fresh.erase(std::remove(w.fresh.begin(), w.fresh.end(), d), w.fresh.end());
  if (d->changed) w.changed.erase(std::remove(w.changed.begin(), w.changed.end(), d), w.changed.end());
  c->transform()->RemoveFollower();
  if (auto it = w.onTransform.find(c->transform()); it != w.onTransform.end()) {
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), d), list.end());
    if (list.empty()) w.onTransform.erase(it);
  }
  c->physics_.p = nullptr;
  delete d;
}

void PhysicsWorld::AddWheel(WheelCollider* wc) {
  Impl& w = *impl_;
  if (wc->physics_.p) return;
  // A new record has generation 0 while the world starts at 1, so the first step looks up the
  // wheel's body.
  wc->physics_.p = new WheelData();
  w.wheels.push_back(wc);
}

void PhysicsWorld::RemoveWheel(WheelCollider* wc) {
  Impl& w = *impl_;
  if (!wc->physics_.p) return;
  delete wc->physics_.p;
  wc->physics_.p = nullptr;
  w.wheels.erase(std::remove(w.wheels.begin(), w.wheels.end(), wc), w.wheels.end());
}

void PhysicsWorld::OnSceneUnloading(Scene& scene) {
  Impl& w = *impl_;
  auto inScene = [&](Component* c) { return c && c->gameObject() && c->gameObject()->scene() == &scene; };
  // Queued exits and remembered overlaps that name the leaving objects go silently.
  w.pendingExits.erase(std::remove_if(w.pendingExits.begin(), w.pendingExits.end(),
                                      [&](const PairState& p) { return inScene(p.a) || inScene(p.b); }),
                       w.pendingExits.end());
  for (auto it = w.touching.begin(); it != w.touching.end();) {
    if (inScene(it->second.a) || inScene(it->second.b))
      it = w.touching.erase(it);
    else
      ++it;
  }
  for (auto it = w.contacts.begin(); it != w.contacts.end();) {
    if (inScene(it->second.a) || inScene(it->second.b))
      it = w.contacts.erase(it);
    else
      ++it;
  }
  // RemoveWheel erases from w.wheels, so the loop runs over a copy. Colliders and bodies are
  // collected into lists first for the same reason.
  for (WheelCollider* wc : std::vector<WheelCollider*>(w.wheels))
    if (inScene(wc)) RemoveWheel(wc);
  // Colliders first (no exits: the pairs are gone already), then bodies.
  std::vector<Collider*> cols;
  for (ColliderData* d : w.all)
    if (inScene(d->c)) cols.push_back(d->c);
  for (Collider* c : cols) RemoveCollider(c);
  std::vector<Rigidbody*> rbs;
  for (BodyData* b : w.bodies)
    if (inScene(b->rb)) rbs.push_back(b->rb);
  for (Rigidbody* rb : rbs) RemoveBody(rb);
  w.pendingExits.erase(std::remove_if(w.pendingExits.begin(), w.pendingExits.end(),
                                      [&](const PairState& p) { return inScene(p.a) || inScene(p.b); }),
                       w.pendingExits.end());
}

// ---- stepping --------------------------------------------------------------------------------

namespace {

// Brings one body in line with its Rigidbody fields, its parts and its transform. A change in
// mass, mode, centre of mass or shape is noted in rebuild and leads to a single RebuildBody, which
// sets the pose as well; without one, a moved transform costs no more than a new pose.
void SyncBody(PhysicsWorld::Impl& w, BodyData* bd, std::vector<float>& key, unsigned long sweep) {
  Rigidbody* rb = bd->rb;
  Transform* bt = rb->transform();
  // The mass goes through the same floor as in RebuildBody. Compared as it stands, a mass of 0
  // would differ from the stored 0.001 at each sync and rebuild the body again and again.
  bool rebuild = std::max(rb->mass, 1e-3f) != bd->mass || rb->isKinematic != bd->kinematic ||
                 rb->freezeRotation != bd->freeze || rb->comDirty_;
  rb->comDirty_ = false;
  // A part made a trigger leaves the body's shape and rides along as a trigger of its own.
  for (size_t i = 0; i < bd->children.size();) {
    ColliderData* c = bd->children[i];
    if (!c->c->isTrigger()) {
      ++i;
      continue;
    }
    // Detaching erases this entry from children, so the next part slides into slot i and the index
    // must not advance.
    DetachFromWorld(w, *c);
    AttachToWorld(w, *c);
  }
  for (ColliderData* c : bd->children) {
    KeyOf(*c, key);
    if (key != c->key) {
      c->key = key;
      BuildShape(*c, c->c->transform()->lossyScale(), !rb->isKinematic);
      rebuild = true;
    } else if (c->c->transform() != bt) {
      Vector3 p = c->relPos;
      Quaternion q = c->relRot;
      ComputeRelPose(*c, bt);
      // A part on a child object can shift against the body while its key stays the same. The
      // tolerances, 0.1 mm and roughly 0.16 degrees, absorb the rounding that comes from working
      // this out of world poses; without them a moving body could be rebuilt at every step. fabs
      // is there because q and -q are the same rotation.
      if (glm::length(p - c->relPos) > 1e-4f || std::fabs(glm::dot(q, c->relRot)) < 0.999999f) rebuild = true;
    }
  }
  if (rebuild) {
    RebuildBody(w, *bd);
    return;
  }
  unsigned long v = bt->VersionInSweep(sweep);
  // RebuildBody and FixedStep store the version after their own pose changes, so a difference
  // means that something else moved the transform.
  if (v != bd->lastVersion) {
    bd->lastVersion = v;
    btTransform pose = MakeBt(bt->position() + bt->rotation() * bd->com, bt->rotation());
    btRigidBody* body = bd->body.get();
    body->setWorldTransform(pose);
    // A dynamic body is placed at the new pose outright and woken, so that it reacts to its new
    // surroundings. A kinematic body keeps its old interpolation pose, because Bullet derives its
    // velocity from the way between the two poses and uses that velocity to push what it touches.
    if (!bd->kinematic) {
      body->setInterpolationWorldTransform(pose);
      body->activate(true);
    }
    // The world refreshes bounds by itself for active objects during a step; doing it here lets
    // queries made before the next step find the body.
    w.world->updateSingleAabb(body);
  }
}

void SyncOwn(PhysicsWorld::Impl& w, ColliderData* d, unsigned long sweep) {
  // Most standalone colliders are the town's, which never move: their scale is only worked out
  // again when their transform has changed.
  const unsigned long v = d->c->transform()->VersionInSweep(sweep);
  const bool movedSince = v != d->lastVersion;
  if (movedSince) d->scale = d->c->transform()->lossyScale();
  // The key includes the scale, so a scaled object gets a new shape here, while one that merely
  // moved or turned falls through to the cheaper PlaceOwn.
  if (!SameKey(*d, d->scale)) {
    // A new shape (or a collider turned trigger): put it back in from scratch.
    DetachFromWorld(w, *d);
    AttachToWorld(w, *d);
    return;
  }
  if (movedSince) {
    d->lastVersion = v;
    // Set before PlaceOwn, whose bounds update may form new pairs: ShouldPair reads this flag to
    // let a moved static collider meet a static trigger.
    if (!d->body) d->moved = true;
    PlaceOwn(w, *d);
  }
}

}  // namespace

void PhysicsWorld::Impl::FlushFresh() {
  // Runs ahead of each ray, bounds and overlap query, so the usual case of nothing new has to be
  // cheap. Moves of components added earlier are not picked up here; that takes SyncTransforms.
  if (freshBodies.empty() && fresh.empty()) return;
  std::vector<float> key;
  const unsigned long sweep = Transform::BeginSweep();
  // Fields set right after AddComponent (size, mass, ...) count from the start, even for queries.
  for (BodyData* bd : std::vector<BodyData*>(freshBodies)) SyncBody(*this, bd, key, sweep);
  for (ColliderData* d : std::vector<ColliderData*>(fresh)) {
    if (d->own) {
      SyncOwn(*this, d, sweep);
    } else if (d->body) {
      SyncBody(*this, d->body, key, sweep);
    }
  }
  fresh.clear();
  freshBodies.clear();
}

namespace {

// The standalone colliders that may differ from what Bullet has: those whose shape fields were set
// and those at or below a transform that changed, in the order of the standalone list (the order
// the world's bounds are refreshed in stays the order of a sync that looks at everything).
void CollectDue(PhysicsWorld::Impl& w) {
  // A collider can be reached twice, by its own changed field and through a moved parent. Stamping
  // it with the number of this visit takes it once without building a set.
  const unsigned long visit = ++w.visit;
  std::vector<ColliderData*>& due = w.due;
  due.clear();
  auto take = [&](ColliderData* d) {
    // Solid parts of a body have no object of their own and are skipped here; SyncBody compares
    // their keys at each sync.
    if (!d->own || d->visit == visit) return;
    d->visit = visit;
    due.push_back(d);
  };
  for (ColliderData* d : w.changed) {
    d->changed = false;
    take(d);
  }
  w.changed.clear();
  Transform::TakeChanged(w.movedTransforms);
  for (Transform* moved : w.movedTransforms) {
    // Walks down from the moved transform with w.walk as a stack, entering a child when
    // followersBelow says there is a collider somewhere under it. Large branches without colliders
    // cost one test.
    w.walk.assign(1, moved);
    while (!w.walk.empty()) {
      Transform* t = w.walk.back();
      w.walk.pop_back();
      if (t->followers() > 0)
        if (auto it = w.onTransform.find(t); it != w.onTransform.end())
          for (ColliderData* d : it->second) take(d);
      for (Transform* child : t->children())
        if (child->followersBelow() > 0) w.walk.push_back(child);
    }
  }
  std::sort(due.begin(), due.end(), [](const ColliderData* a, const ColliderData* b) { return a->ownSeq < b->ownSeq; });
}

}  // namespace

void PhysicsWorld::SyncTransforms() {
  Impl& w = *impl_;
  // Nothing writes to transforms during the sync: each is looked at once, however many colliders
  // hang below it.
  const unsigned long sweep = Transform::BeginSweep();
  // Bodies go first: a part that has become a trigger gets its own object there, and CollectDue
  // can then treat it as a standalone collider.
  for (BodyData* bd : std::vector<BodyData*>(w.bodies)) SyncBody(w, bd, w.keyScratch, sweep);
  CollectDue(w);
  w.lookedAt = static_cast<int>(w.due.size());
  // SyncOwn may take a collider out of w.owns and append it again, so the loop runs over the
  // collected list instead.
  for (ColliderData* d : w.due) SyncOwn(w, d, sweep);
  w.fresh.clear();
  w.freshBodies.clear();
}

void PhysicsWorld::FixedStep(float dt) {
  Impl& w = *impl_;
  if (dt <= 0.f) return;
  SyncTransforms();

  // Wheels, after every FixedUpdate and before the world step.
  for (BodyData* bd : w.bodies) bd->wheels.clear();
  for (WheelCollider* wc : w.wheels) {
    WheelData* wd = wc->physics_.p;
    // The search up the hierarchy is repeated when bodies have come or gone since this wheel's
    // last lookup; otherwise the stored body is used.
    if (wd->generation != w.generation) {
      wd->rb = wc->GetComponentInParent<Rigidbody>();
      wd->bd = w.BodyOf(wd->rb);
      wd->generation = w.generation;
    }
    if (wd->bd && wc->isActiveAndEnabled()) wd->bd->wheels.push_back(wc);
  }
  for (BodyData* bd : w.bodies) {
    if (bd->wheels.empty()) continue;
    SimulateWheels(w, *bd, dt);
  }

  // Forces, gravity and drag, integrated here so drag acts like a game engine's: v *= 1 / (1 + dt * drag).
  btVector3 g = ToBt(gravity);
  for (BodyData* bd : w.bodies) {
    btRigidBody* body = bd->body.get();
    // The pose saved here is where the sweep for jumped triggers starts. The velocity is a first
    // value for bodies skipped below; one that gets its forces here has it replaced by the
    // velocity it takes into the step.
    bd->preTransform = body->getWorldTransform();
    bd->preVel = body->getLinearVelocity();
    if (bd->kinematic) {
      // Forces on a kinematic body are dropped, or they would pile up and act all at once when it
      // turns dynamic.
      bd->force = bd->torque = Vector3(0.f);
      continue;
    }
    bool pushed = bd->force != Vector3(0.f) || bd->torque != Vector3(0.f);
    // A sleeping body that nothing pushes is left alone, so gravity does not build up speed in it
    // while it rests.
    if (!body->isActive() && !pushed) continue;
    if (pushed) body->activate(true);
    Rigidbody* rb = bd->rb;
    btVector3 v = body->getLinearVelocity();
    btVector3 av = body->getAngularVelocity();
    if (rb->useGravity) v += g * dt;
    v += ToBt(bd->force) * (body->getInvMass() * dt);
    if (!bd->freeze) av += body->getInvInertiaTensorWorld() * ToBt(bd->torque) * dt;
    // With drag 0.5 and dt 0.02 the factor is 1 / 1.01, about 0.99. Dividing cannot turn the
    // velocity round, however large the drag is, and a negative drag counts as 0.
    v *= 1.f / (1.f + dt * std::max(0.f, rb->drag));
    av *= 1.f / (1.f + dt * std::max(0.f, rb->angularDrag));
    body->setLinearVelocity(v);
    body->setAngularVelocity(bd->freeze ? btVector3(0, 0, 0) : av);
    bd->force = bd->torque = Vector3(0.f);
    bd->preVel = v;
  }

  // With 0 substeps Bullet advances once by exactly dt, without its own time accumulator or
  // interpolation, so the caller sets the pace.
  w.world->stepSimulation(dt, 0, dt);

  // Bodies back into transforms.
  for (BodyData* bd : w.bodies) {
    if (bd->kinematic) continue;
    btRigidBody* body = bd->body.get();
    if (!body->isActive()) continue;
    Rigidbody* rb = bd->rb;
    btVector3 av = body->getAngularVelocity();
    float maxW = std::max(0.f, rb->maxAngularVelocity);
    if (av.length() > maxW) body->setAngularVelocity(av * (maxW / av.length()));
    const btTransform& t = body->getWorldTransform();
    Quaternion q = glm::normalize(FromBt(t.getRotation()));
    Transform* tr = rb->transform();
    tr->set_rotation(q);
    // Bullet's origin is the centre of mass, so the turned offset is taken off to get the object's
    // position: com (0, 0.5, 0) on an upright body at height 2 gives 1.5.
    tr->set_position(FromBt(t.getOrigin()) - q * bd->com);
    // Read after both writes, which marks them as the world's own. Otherwise the next SyncBody
    // would take them for a move by game code and wake the body.
    bd->lastVersion = tr->version();
  }

  // Contacts and overlaps of this step. Triggers pair part by part; solids pair thing by thing (a
  // body with all its parts is one thing), and a contact lasts until the two have stayed apart for
  // kContactRelease: a bus pressed against a wall, jiggling on its springs, touches it once.
  std::map<PairKey, PairState> now;
  std::map<PairKey, ContactState> solidNow;  // started touching (within kContactStart) this step
  std::map<PairKey, std::vector<ContactPoint>> contacts;
  std::set<PairKey> holding;  // with a contact point this step
  int nm = w.dispatcher->getNumManifolds();
  for (int i = 0; i < nm; ++i) {
    btPersistentManifold* m = w.dispatcher->getManifoldByIndexInternal(i);
    int np = m->getNumContacts();
    if (np == 0) continue;
    const ObjTag* t0 = TagOf(m->getBody0());
    const ObjTag* t1 = TagOf(m->getBody1());
    for (int k = 0; k < np; ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      ColliderData* c0 = Resolve(t0, pt.m_index0);
      ColliderData* c1 = Resolve(t1, pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      bool trig = c0->c->isTrigger() || c1->c->isTrigger();
      if (trig) {
        // Bullet also reports points that still have a gap; a trigger counts as entered at
        // distance 0 or less.
        if (pt.getDistance() > 0.f) continue;
        PairState st;
        PairKey key = KeyFor(c0, c1, st, true);
        now.emplace(key, st);
        continue;
      }
      ContactState cs;
      PairKey key = ThingKeyFor(c0, c1, cs);
      // Noted before the distance test on purpose: a point more than 1 cm away can keep a
      // remembered contact alive but cannot start one.
      holding.insert(key);
      if (pt.getDistance() > kContactStart) continue;
      solidNow.emplace(key, cs);
      // Normal as seen by the lower thing (cs.a): pointing away from the other one.
      ContactPoint cp;
      cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
      Vector3 nB = FromBt(pt.m_normalWorldOnB);  // from body1 towards body0
      // Bullet's normal runs from its second object to its first, while the key puts the lower id
      // first. If c0 belongs to thing 5 and c1 to thing 2, then cs.a is on thing 2 and the normal
      // has to be turned round.
      bool aIsFirst = ThingId(c0) == key.first;
      cp.normal = aIsFirst ? nB : -nB;
      cp.separation = pt.getDistance();
      contacts[key].push_back(cp);
    }
  }

  // A body that moved further than its own thickness in one step may have jumped a trigger.
  std::map<PairKey, PairState> swept;
  for (BodyData* bd : w.bodies) {
    if (bd->kinematic || bd->children.empty()) continue;
    btRigidBody* body = bd->body.get();
    const btTransform& to = body->getWorldTransform();
    float travel = (to.getOrigin() - bd->preTransform.getOrigin()).length();
    // The factor starts the sweep a little early: a body 0.5 thick is swept once it travels more
    // than 0.45 in a step.
    if (travel <= 0.9f * bd->thickness) continue;
    TriggerSweep cb(bd);
    for (int i = 0; i < bd->compound->getNumChildShapes(); ++i) {
      auto* shape = bd->compound->getChildShape(i);
      if (!shape->isConvex()) continue;
      const btTransform& local = bd->compound->getChildTransform(i);
      // Sweeps this part from its pose before the step to its pose after it. The sweep needs a
      // convex shape, which is why others were skipped.
      w.world->convexSweepTest(static_cast<btConvexShape*>(shape), bd->preTransform * local, to * local, cb);
      for (ColliderData* trig : cb.found) {
        PairState st;
        // RebuildBody adds the child shapes in the order of children, so one index serves for
        // both.
        ColliderData* part = bd->children[static_cast<size_t>(i)];
        PairKey key = KeyFor(part, trig, st, true);
        swept.emplace(key, st);
      }
      cb.found.clear();
    }
  }

  std::vector<Event> events;
  // Exits of removed colliders come first, then this step's exits, enters, swept triggers and
  // collisions. Handlers hear about them in that order.
  for (const PairState& p : w.pendingExits) events.push_back({Event::TriggerExit, p.a, p.b, {}, Vector3(0.f)});
  w.pendingExits.clear();
  for (auto& [key, st] : w.touching)
    if (!now.count(key)) events.push_back({Event::TriggerExit, st.a, st.b, {}, Vector3(0.f)});
  for (auto& [key, st] : now)
    if (!w.touching.count(key)) events.push_back({Event::TriggerEnter, st.a, st.b, {}, Vector3(0.f)});
  for (auto& [key, st] : swept) {
    // Pairs that overlap now, or did after the last step, get their ordinary enter and exit above.
    // What is left was passed right through and gets both at once.
    if (now.count(key) || w.touching.count(key)) continue;
    events.push_back({Event::TriggerEnter, st.a, st.b, {}, Vector3(0.f)});
    events.push_back({Event::TriggerExit, st.a, st.b, {}, Vector3(0.f)});
  }
  w.touching = std::move(now);
  // Solid contacts: a remembered one ends once the two have stayed apart long enough.
  for (auto it = w.contacts.begin(); it != w.contacts.end();) {
    // StillClose runs an exact pair test, so it stands last and is skipped when the step's own
    // contact points already settle the question.
    if (holding.count(it->first) || solidNow.count(it->first) || StillClose(w, it->second)) {
      it->second.apart = 0.f;
    } else {
      // At dt 0.02 it takes about 15 steps apart to reach kContactRelease, and one step close
      // together starts the count again.
      it->second.apart += dt;
    }
    if (it->second.apart >= kContactRelease)
      it = w.contacts.erase(it);
    else
      ++it;
  }
  for (auto& [key, cs] : solidNow) {
    // A remembered contact raises nothing more, which is what makes a long press one call.
    if (w.contacts.count(key)) continue;
    w.contacts.emplace(key, cs);
    events.push_back({Event::CollisionEnter, cs.a, cs.b, contacts[key], PreVelocity(cs.a) - PreVelocity(cs.b)});
  }
  // Comes last, once the poses, touching and contacts are all up to date, since handlers may query
  // the world or remove components.
  Deliver(events);
}

// ---- queries ---------------------------------------------------------------------------------

namespace detail {

namespace {
// Bullet's iterative ray cast against convex shapes is off by centimetres on big boxes (a road
// slab), which a wheel's damper turns into shaking. Boxes and spheres get an exact answer instead.
enum class Exact { Hit, Miss, Unknown };
// Casts the ray in the shape's own frame, where a box is aligned with the axes and centred at the
// origin. frac runs from 0 at from to 1 at to, like Bullet's own fraction, so the two can be
// compared. On Unknown and Miss, frac and normal keep the values the caller passed in.
Exact ExactRay(const ColliderData* d, const ObjTag* t, const btVector3& from, const btVector3& to, float& frac,
               btVector3& normal) {
  const btCollisionShape* shape = d->shape.get();
  if (!shape) return Exact::Unknown;
  int type = shape->getShapeType();
  if (type != BOX_SHAPE_PROXYTYPE && type != SPHERE_SHAPE_PROXYTYPE) return Exact::Unknown;
  btTransform world;
  if (t->kind == ObjTag::Kind::Own) {
    world = d->own->getWorldTransform();
  } else {
    auto* b = static_cast<const BodyData*>(t);
    if (d->childIndex < 0 || d->childIndex >= b->compound->getNumChildShapes()) return Exact::Unknown;
    world = b->body->getWorldTransform() * b->compound->getChildTransform(d->childIndex);
  }
  btTransform inv = world.inverse();
  btVector3 o = inv * from, e = inv * to, dir = e - o;
  if (type == SPHERE_SHAPE_PROXYTYPE) {
    float r = static_cast<const btSphereShape*>(shape)->getRadius();
    // Solves for the first crossing with the sphere. With radius 1 and a ray from z = -5 to z = 5:
    // a = 100, b = -100, c = 24, disc = 400, and the nearer root is (100 - 20) / 200 = 0.4, which
    // is z = -1. A start inside the sphere makes that root negative and counts as a miss.
    float a = dir.dot(dir), b = 2.f * o.dot(dir), c = o.dot(o) - r * r;
    float disc = b * b - 4.f * a * c;
    if (a <= 0.f || disc < 0.f) return Exact::Miss;
    float tHit = (-b - std::sqrt(disc)) / (2.f * a);
    if (tHit < 0.f || tHit > 1.f) return Exact::Miss;
    frac = tHit;
    normal = world.getBasis() * (o + dir * tHit).normalized();
    return Exact::Hit;
  }
  btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
  // Clips the ray against the three pairs of faces: tNear is the latest entry, tFar the earliest
  // exit, and the ray misses once entry lies beyond exit. With half extent 1 and x from -5 to 5,
  // t1 = 0.4 and t2 = 0.6, so it enters at 0.4 through the low side with normal -X.
  float tNear = 0.f, tFar = 1.f;
  int axis = -1;
  float sign = 0.f;
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to these faces would divide by zero. It misses unless it starts between them,
    // and then they do not limit it.
    if (std::fabs(dir[i]) < 1e-12f) {
      if (o[i] < -h[i] || o[i] > h[i]) return Exact::Miss;
      continue;
    }
    float t1 = (-h[i] - o[i]) / dir[i], t2 = (h[i] - o[i]) / dir[i];
    float s = -1.f;
    if (t1 > t2) {
      std::swap(t1, t2);
      s = 1.f;
    }
    if (t1 > tNear) {
      tNear = t1;
      axis = i;
      sign = s;
    }
    tFar = std::min(tFar, t2);
    if (tNear > tFar) return Exact::Miss;
  }
  if (axis < 0) return Exact::Unknown;  // starts inside: leave it to Bullet
  frac = tNear;
  btVector3 n(0, 0, 0);
  n[axis] = sign;
  normal = world.getBasis() * n;
  return Exact::Hit;
}

// Whether a ray asking this may hit the object at all, before its shape is looked at: a standalone
// collider the query would turn away anyway (a trigger, a layer not asked for) is turned away here.
bool RayMayTest(const ObjTag* t, const RayQuery& q) {
  if (!t) return false;
  if (q.ignore && OwnerBody(t) == q.ignore) return false;
  // A body passes without a layer or trigger test, because those belong to its parts and the part
  // is not known until Bullet reports a hit; addSingleResult makes the same checks then.
  if (t->kind == ObjTag::Kind::Own) {
    const Collider* c = static_cast<const ColliderData*>(t)->c;
    if (c->isTrigger() && !q.hitTriggers) return false;
    const GameObject* g = c->gameObject();
    int layer = g ? g->layer : 0;
    if (layer < 0 || layer > 31 || !((q.layerMask >> layer) & 1)) return false;
  }
  return true;
}

// Collects ray hits in one of two ways. For the closest hit, each accepted one lowers
// m_closestHitFraction, so Bullet can skip what lies behind it. When all hits are wanted the
// fraction stays as it is and everything along the ray is reported, in no useful order.
struct RayCallback : btCollisionWorld::RayResultCallback {
  const RayQuery& q;
  bool all;
  btVector3 from, to;
  RaycastHit best;
  std::vector<RaycastHit> hits;
  RayCallback(const RayQuery& query, bool everyHit, btVector3 f, btVector3 t) : q(query), all(everyHit), from(f), to(t) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return RayMayTest(TagOf(static_cast<btCollisionObject*>(proxy->m_clientObject)), q);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const ObjTag* t = TagOf(r.m_collisionObject);
    int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    // For a compound the index names the child shape, but for a mesh it names a triangle, so it is
    // passed on for bodies alone.
    ColliderData* d = Resolve(t, t && t->kind == ObjTag::Kind::Body ? index : -1);
    if (!d) return m_closestHitFraction;
    GameObject* g = d->c->gameObject();
    int layer = g ? g->layer : 0;
    if (layer < 0 || layer > 31 || !((q.layerMask >> layer) & 1)) return m_closestHitFraction;
    if (d->c->isTrigger() && !q.hitTriggers) return m_closestHitFraction;
    float frac = r.m_hitFraction;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (ExactRay(d, t, from, to, frac, n) == Exact::Miss) return m_closestHitFraction;
    // The exact answer can lie further along than Bullet's estimate, and so behind a hit already
    // accepted.
    if (!all && frac > m_closestHitFraction) return m_closestHitFraction;
    RaycastHit h;
    h.distance = frac;  // turned into metres by the caller
    h.point = FromBt(from.lerp(to, frac));
    h.normal = Vec::Normalized(FromBt(n));
    h.collider = d->c;
    h.rigidbody = d->c->attachedRigidbody();
    h.transform = d->c->transform();
    // hasHit() tests this pointer, so without it RaycastClosest would report nothing.
    m_collisionObject = r.m_collisionObject;
    if (all) {
      hits.push_back(h);
      return m_closestHitFraction;
    }
    m_closestHitFraction = frac;
    best = h;
    return frac;
  }
};
}  // namespace

bool RaycastClosest(PhysicsWorld::Impl& w, Vector3 from, Vector3 dir, float maxDist, const RayQuery& q,
                    RaycastHit& hit) {
  Vector3 d = Vec::Normalized(dir);
  // Written as a negated comparison so that a NaN distance is turned away along with zero and
  // negative ones.
  if (d == Vector3(0.f) || !(maxDist > 0.f)) return false;
  w.FlushFresh();
  // An infinite length would give an end point that cannot be computed with, so rays stop at 100
  // km. The fraction is turned back into metres with this same length: 0.25 of 40 is 10.
  float len = std::min(maxDist, 1e5f);
  btVector3 a = ToBt(from), b = ToBt(from + d * len);
  RayCallback cb(q, false, a, b);
  w.world->rayTest(a, b, cb);
  if (!cb.hasHit()) return false;
  hit = cb.best;
  hit.distance *= len;
  return true;
}

}  // namespace detail

namespace {
bool HitTriggers(QueryTriggerInteraction q) {
  return q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && Physics::queriesHitTriggers);
}
}  // namespace

bool Physics::queriesHitTriggers = true;

Vector3 Physics::gravity() { return PhysicsWorld::Get().gravity; }

void Physics::SyncTransforms() { PhysicsWorld::Get().SyncTransforms(); }

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit& hit, int layerMask,
                      QueryTriggerInteraction q) {
  RayQuery rq;
  rq.layerMask = layerMask;
  rq.hitTriggers = HitTriggers(q);
  return RaycastClosest(PhysicsWorld::Get().impl(), origin, direction, maxDistance, rq, hit);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask, QueryTriggerInteraction q) {
  RaycastHit hit;
  return Raycast(origin, direction, maxDistance, hit, layerMask, q);
}

bool Physics::Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int layerMask, QueryTriggerInteraction q) {
  Vector3 d = end - start;
  float len = glm::length(d);
  // Start and end that practically coincide give no hit, which also keeps the division below away
  // from zero.
  if (len < 1e-6f) return false;
  return Raycast(start, d / len, len, hit, layerMask, q);
}

bool Physics::Linecast(Vector3 start, Vector3 end, int layerMask, QueryTriggerInteraction q) {
  RaycastHit hit;
  return Linecast(start, end, hit, layerMask, q);
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                                            QueryTriggerInteraction q) {
  std::vector<RaycastHit> out;
  Vector3 d = Vec::Normalized(direction);
  if (d == Vector3(0.f) || !(maxDistance > 0.f)) return out;
  float len = std::min(maxDistance, 1e5f);
  RayQuery rq;
  rq.layerMask = layerMask;
  rq.hitTriggers = HitTriggers(q);
  btVector3 a = ToBt(origin), b = ToBt(origin + d * len);
  RayCallback cb(rq, true, a, b);
  PhysicsWorld::Get().impl().FlushFresh();
  PhysicsWorld::Get().impl().world->rayTest(a, b, cb);
  out = std::move(cb.hits);
  for (RaycastHit& h : out) h.distance *= len;
  std::sort(out.begin(), out.end(), [](const RaycastHit& x, const RaycastHit& y) { return x.distance < y.distance; });
  return out;
}

bool Physics::AnyBoundsIn(Vector3 lo, Vector3 hi, int layerMask, QueryTriggerInteraction q) {
  // Whatever the ray's own filter lets through might be hit.
  struct Any : btBroadphaseAabbCallback {
    RayQuery query;
    bool found = false;
    bool process(const btBroadphaseProxy* proxy) override {
      if (found) return false;  // Bullet's walk goes on whatever this says; the answer is known
      // Bodies get through whatever the layers of their parts, so the answer can be true for a
      // body that the ray itself would turn down.
      if (!RayMayTest(TagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)), query)) return true;
      found = true;
      return false;
    }
  } cb;
  cb.query.layerMask = layerMask;
  cb.query.hitTriggers = HitTriggers(q);
  PhysicsWorld::Impl& w = PhysicsWorld::Get().impl();
  w.FlushFresh();
  // Taking the smaller and larger of each coordinate lets the two corners come in any order.
  w.broadphase->aabbTest(ToBt(glm::min(lo, hi)), ToBt(glm::max(lo, hi)), cb);
  return cb.found;
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 center, float radius, int layerMask, QueryTriggerInteraction q) {
  std::vector<Collider*> out;
  if (!(radius > 0.f)) return out;
  bool triggers = HitTriggers(q);
  btSphereShape shape(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  struct CB : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* probe;
    int mask;
    bool triggers;
    std::vector<Collider*>* out;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      // Lets through anything with a tag; layer and trigger checks wait for the result, where the
      // part that was hit is known.
      return TagOf(static_cast<btCollisionObject*>(proxy->m_clientObject)) != nullptr;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
      if (cp.getDistance() > 0.f) return 0;
      // The probe may come as either side of the pair, so the other object and its child index are
      // picked to match.
      bool firstIsProbe = w0->getCollisionObject() == probe;
      const btCollisionObject* other = firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject();
      int index = firstIsProbe ? index1 : index0;
      const ObjTag* t = TagOf(other);
      ColliderData* d = Resolve(t, t && t->kind == ObjTag::Kind::Body ? index : -1);
      if (!d) return 0;
      int layer = d->c->gameObject()->layer;
      if (layer < 0 || layer > 31 || !((mask >> layer) & 1)) return 0;
      if (d->c->isTrigger() && !triggers) return 0;
      // A collider can report several contact points but is listed once.
      if (std::find(out->begin(), out->end(), d->c) == out->end()) out->push_back(d->c);
      return 0;
    }
  } cb;
  cb.probe = &probe;
  cb.mask = layerMask;
  cb.triggers = triggers;
  cb.out = &out;
  PhysicsWorld::Get().impl().FlushFresh();
  PhysicsWorld::Get().impl().world->contactTest(&probe, cb);
  return out;
}

}  // namespace engine
