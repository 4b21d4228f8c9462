// What a headless frame of a level costs against the raw Bullet cost of the same vehicles, both
// in processor time of the thread, so that other work on the machine weighs less.
// Plays the level under the autopilot in this process (the real runner and scenes), timing every
// frame of the level scene and noting its fixed steps; meanwhile it notes the level's colliders
// and the vehicles driving (a body with wheels). Then it builds the same static world and the same
// vehicles in a bare Bullet world, as Bullet's own raycast vehicles, steps it as many times per
// frame as the game did, and prints both costs and their ratio.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/Platform.h"
#include "app/Runner.h"
#include "bench/BulletWorld.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "game/scenes/BuildList.h"

using namespace engine;
namespace {

// This thread's processor time in milliseconds: what the work cost, whatever else the machine runs.
double CpuMs() {
  // Both fields go to milliseconds: 2 s and 500,000 ns give 2000.5.
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// A collider copied out as plain values, without engine pointers, because the Bullet world is
// built after the game's run has returned. Which fields count depends on `kind`; the rest keep
// their defaults.
struct StaticShape {
  Collider::Kind kind;
  Vector3 half{0.5f};  // box half extents, scaled
  // The height is the full one, round caps included; BulletSteps takes the caps off.
  float radius = 0.5f, height = 2.f;
  // The capsule's long axis: 0 is X, 2 is Z, and other values are taken as Y.
  int direction = 1;
  std::vector<Vector3> vertices;  // mesh, world space
  std::vector<int> indices;
  Vector3 position{0.f};
  Quaternion rotation{1, 0, 0, 0};
  bool trigger = false;
};

// Spring and damper are stored as the game has them; BulletSteps divides them by the vehicle's
// mass.
struct Wheel {
  Vector3 local;  // in the body's frame
  float radius, travel, spring, damper;
};

// A moving body with its wheels, copied by value at one moment of the run so that it can be
// rebuilt in Bullet later.
struct Vehicle {
  float mass;
  Vector3 position;
  Quaternion rotation;
  std::vector<std::pair<Vector3, Vector3>> boxes;  // centre in the body's frame, half extents
  std::vector<Wheel> wheels;
};

// Times the frames of the level scene and notes what drives in them.
class Meter final : public EngineSystem {
 public:
  int order() const override { return -1000000; }
  void BeginFrame() override {
    // The clock is read before any noting here and again after it, so a measured frame runs from
    // the end of one BeginFrame to the start of the next and leaves Note out.
    const double now = CpuMs();
    Scene* scene = &SceneManager::GetActiveScene();
    // A frame of the level that did not switch scenes: from its start to the next one's.
    if (started_ && scene == last_ && scene->name() == "Levels") {
      // The first level frame adds nothing here, as the scene before it was another one. The time
      // and the step count go in together, so both totals cover the same frames.
      frameMs.push_back(now - at_);
      stepsInFrames += stepsSince_;
    }
    // The counter moves only in the level scene, thanks to the short circuit. Samples fall on
    // level frames 1, 51, 101 and so on, and the first of them also notes the static colliders.
    if (scene->name() == "Levels" && ++levelFrames_ % 50 == 1) Note(levelFrames_ == 1);
    started_ = true;
    last_ = scene;
    stepsSince_ = 0;
    at_ = CpuMs();  // what noting cost is not the game's
  }
  // Counts the steps since the last BeginFrame, which adds them to the total or drops them with
  // their frame.
  void FixedStep(float) override { ++stepsSince_; }
  void AfterLateUpdate() override {
    if (SceneManager::GetActiveScene().name() != "Levels") return;
    for (WheelCollider* w : GameObject::FindObjectsOfType<WheelCollider>()) {
      ++wheelFrames;
      grounded += w->isGrounded() ? 1 : 0;
    }
  }

  // One entry for each counted frame; `stepsInFrames` divided by its size gives the mean steps a
  // frame.
  std::vector<double> frameMs;
  long stepsInFrames = 0;
  long wheelFrames = 0, grounded = 0;  // wheels seen after each level frame, and those on the ground
  std::vector<StaticShape> statics;
  std::vector<std::vector<Vehicle>> samples;  // the vehicles, every 50 frames

 private:
  // Appends one sample of the driving vehicles, an empty one if nothing drives, so that such
  // moments also lower the mean count. With `first` set it copies the static colliders too.
  void Note(bool first) {
    std::vector<Vehicle> now;
    for (Rigidbody* rb : GameObject::FindObjectsOfType<Rigidbody>()) {
      // Kinematic bodies are moved by code and not by forces, so they have no counterpart among
      // the Bullet vehicles.
      if (rb->isKinematic || !rb->isActiveAndEnabled()) continue;
      auto wheels = rb->gameObject()->GetComponentsInChildren<WheelCollider>();
      if (wheels.empty()) continue;
      Transform* t = rb->transform();
      Vehicle v{rb->mass, t->position(), t->rotation(), {}, {}};
      // Triggers, disabled boxes and boxes that belong to another body below this one are left
      // out. The centre goes from the box's frame to the world and then into the body's frame; the
      // extents take the box's world scale, with abs because a mirrored scale is negative.
      for (BoxCollider* b : rb->gameObject()->GetComponentsInChildren<BoxCollider>())
        if (!b->isTrigger() && b->enabled() && b->attachedRigidbody() == rb)
          v.boxes.push_back({t->InverseTransformPoint(b->transform()->TransformPoint(b->center())),
                             glm::abs(b->size() * b->transform()->lossyScale()) * 0.5f});
      for (WheelCollider* w : wheels)
        v.wheels.push_back({t->InverseTransformPoint(w->transform()->position()), w->radius, w->suspensionDistance,
                            w->suspensionSpring.spring, w->suspensionSpring.damper});
      now.push_back(std::move(v));
    }
    samples.push_back(std::move(now));
    // The static world is taken once, so `statics` holds no duplicates however many samples
    // follow.
    if (!first) return;
    for (Collider* c : GameObject::FindObjectsOfType<Collider>()) {
      // A collider attached to a body moves with that body, so it is not part of the static world.
      if (!c->enabled() || c->attachedRigidbody()) continue;
      Transform* t = c->transform();
      StaticShape s;
      s.kind = c->kind();
      s.trigger = c->isTrigger();
      s.position = t->TransformPoint(c->center());
      s.rotation = t->rotation();
      Vector3 scale = glm::abs(t->lossyScale());
      // Spheres and capsules have a single radius, so they take the largest axis of the scale:
      // radius 0.5 under scale (1, 2, 3) becomes 1.5. A box scales by axis: size (2, 1, 4) under
      // (1, 2, 1) gives half extents (1, 1, 2).
      float most = std::max(scale.x, std::max(scale.y, scale.z));
      if (auto* b = dynamic_cast<BoxCollider*>(c)) s.half = b->size() * scale * 0.5f;
      if (auto* sp = dynamic_cast<SphereCollider*>(c)) s.radius = sp->radius() * most;
      if (auto* cap = dynamic_cast<CapsuleCollider*>(c)) {
        s.radius = cap->radius() * most;
        s.height = cap->height() * most;
        s.direction = cap->direction();
      }
      if (auto* m = dynamic_cast<MeshCollider*>(c)) {
        // The vertices are baked into world space with position, rotation and scale, so the pose
        // is set to identity below; keeping the transform's pose would apply it twice.
        for (Vector3 p : m->vertices()) s.vertices.push_back(t->TransformPoint(p));
        s.indices = m->indices();
        s.position = Vector3(0.f);
        s.rotation = Quaternion(1, 0, 0, 0);
      }
      statics.push_back(std::move(s));
    }
  }
  bool started_ = false;
  // Only compared with the current scene's address, not read through, so it may point to a scene
  // that is gone.
  Scene* last_ = nullptr;
  long levelFrames_ = 0;
  int stepsSince_ = 0;
  double at_ = 0;
};

btVector3 B(Vector3 v) { return {v.x, v.y, v.z}; }
// The engine's quaternion is constructed with w first, Bullet's with w last, hence the reordering.
btQuaternion B(Quaternion q) { return {q.x, q.y, q.z, q.w}; }

// Milliseconds of each step of a bare Bullet world with these statics and vehicles, motors on,
// added to `stepMs`; `onGround` is the share of wheel steps in contact, to hold against the game's.
void BulletSteps(const std::vector<StaticShape>& statics, const std::vector<Vehicle>& vehicles, int steps, float dt,
                 std::vector<double>& stepMs, double& onGround) {
  // Declared before the shapes and bodies, so it is destroyed after them; the clean-up at the end
  // of the function depends on this.
  bench::BulletWorld bare;
  btDiscreteDynamicsWorld& world = bare.world;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  // Bullet's mesh shape refers to its triangles without owning them, so they are kept here for as
  // long as the world is stepped.
  std::vector<std::unique_ptr<btTriangleMesh>> meshes;
  std::vector<std::unique_ptr<btRigidBody>> objects;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btRaycastVehicle>> rigs;
  for (const StaticShape& s : statics) {
    btCollisionShape* shape = nullptr;
    switch (s.kind) {
      case Collider::Kind::Box: shape = new btBoxShape(B(s.half)); break;
      case Collider::Kind::Sphere: shape = new btSphereShape(s.radius); break;
      case Collider::Kind::Capsule: {
        // Bullet measures a capsule between the centres of its caps. Height 2 with radius 0.5
        // gives 1; height 0.8 with radius 0.5 would give -0.2 and is held at 0, which leaves a
        // sphere.
        float h = std::max(0.f, s.height - 2.f * s.radius);
        shape = s.direction == 0 ? static_cast<btCollisionShape*>(new btCapsuleShapeX(s.radius, h))
                : s.direction == 2 ? static_cast<btCollisionShape*>(new btCapsuleShapeZ(s.radius, h))
                                   : static_cast<btCollisionShape*>(new btCapsuleShape(s.radius, h));
        break;
      }
      case Collider::Kind::Mesh: {
        // This goes on to the next collider, not just out of the switch, so a mesh without one
        // whole triangle gets neither shape nor body.
        if (s.indices.size() < 3) continue;
        auto mesh = std::make_unique<btTriangleMesh>();
        // The bound drops leftover indices: 8 of them make two triangles, starting at 0 and 3.
        for (size_t i = 0; i + 2 < s.indices.size(); i += 3)
          mesh->addTriangle(B(s.vertices[static_cast<size_t>(s.indices[i])]),
                            B(s.vertices[static_cast<size_t>(s.indices[i + 1])]),
                            B(s.vertices[static_cast<size_t>(s.indices[i + 2])]));
        shape = new btBvhTriangleMeshShape(mesh.get(), true);
        meshes.push_back(std::move(mesh));
        break;
      }
    }
    shapes.emplace_back(shape);
    // Static bodies, as the vehicle raycaster only stands on bodies.
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape);
    info.m_startWorldTransform = btTransform(B(s.rotation), B(s.position));
    auto o = std::make_unique<btRigidBody>(info);
    // Triggers still take part in finding overlaps, but they push nothing and the vehicle
    // raycaster passes through them.
    if (s.trigger) o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    world.addRigidBody(o.get());
    objects.push_back(std::move(o));
  }
  btDefaultVehicleRaycaster raycaster(&world);
  for (const Vehicle& v : vehicles) {
    // The boxes hang in a compound so that the body's origin stays where the game has it, and the
    // wheel positions, given in that frame, fit unchanged.
    auto compound = std::make_unique<btCompoundShape>();
    for (auto& [centre, half] : v.boxes) {
      // A compound does not own its children, so the box goes into `shapes`, which keeps it alive.
      shapes.push_back(std::make_unique<btBoxShape>(B(half)));
      compound->addChildShape(btTransform(btQuaternion::getIdentity(), B(centre)), shapes.back().get());
    }
    btVector3 inertia(0, 0, 0);
    // Without a solid box the inertia stays zero, which Bullet takes as a body that torque cannot
    // turn.
    if (compound->getNumChildShapes() > 0) compound->calculateLocalInertia(v.mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(v.mass, nullptr, compound.get(), inertia);
    info.m_startWorldTransform = btTransform(B(v.rotation), B(v.position));
    shapes.push_back(std::move(compound));
    bodies.push_back(std::make_unique<btRigidBody>(info));
    btRigidBody* chassis = bodies.back().get();
    // A sleeping chassis would make the steps cheaper than those of a driving one.
    chassis->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(chassis);
    btRaycastVehicle::btVehicleTuning tuning;
    auto rig = std::make_unique<btRaycastVehicle>(tuning, chassis, &raycaster);
    // Right is X, up is Y and forward is Z.
    rig->setCoordinateSystem(0, 1, 2);
    for (size_t i = 0; i < v.wheels.size(); ++i) {
      const Wheel& w = v.wheels[i];
      // Bullet multiplies the suspension force by the chassis mass, so the game's values are
      // divided by it: a spring of 35000 on 1500 kg becomes 23.3, and 0.1 m of compression again
      // gives 3500 N. The tuning must be filled in before addWheel, which copies it into the
      // wheel.
      tuning.m_suspensionStiffness = w.spring / v.mass;
      tuning.m_suspensionDamping = w.damper / v.mass;
      tuning.m_suspensionCompression = w.damper / v.mass;
      // Bullet wants this travel in centimetres: 0.2 m becomes 20.
      tuning.m_maxSuspensionTravelCm = w.travel * 100.f;
      // A limit for one wheel: 60,000 N at 1500 kg, about four times the vehicle's weight.
      tuning.m_maxSuspensionForce = v.mass * 40.f;
      rig->addWheel(B(w.local), btVector3(0, -1, 0), btVector3(-1, 0, 0), w.travel, w.radius, tuning, i < 2);
      // Torque over radius gives the driving force: 300 on a wheel of 0.5 m is 600 N. It stays set
      // through the steps, so one call is enough, but the wheel must exist first.
      rig->applyEngineForce(300.f / w.radius, static_cast<int>(i));
    }
    world.addAction(rig.get());
    rigs.push_back(std::move(rig));
  }
  // With zero substeps Bullet makes one step of exactly `dt` for each call and carries no time
  // over. These 30 untimed steps, 0.9 s at 0.03 s, let the vehicles drop onto their wheels.
  for (int i = 0; i < 30; ++i) world.stepSimulation(dt, 0, dt);
  long contacts = 0, wheelSteps = 0;
  for (int i = 0; i < steps; ++i) {
    const double t0 = CpuMs();
    world.stepSimulation(dt, 0, dt);
    stepMs.push_back(CpuMs() - t0);
    // Contacts are counted after the clock is read, so the count adds nothing to the step's time.
    for (auto& r : rigs)
      for (int k = 0; k < r->getNumWheels(); ++k, ++wheelSteps) contacts += r->getWheelInfo(k).m_raycastInfo.m_isInContact;
  }
  onGround = wheelSteps ? static_cast<double>(contacts) / static_cast<double>(wheelSteps) : 0.0;
  // The rigs and bodies are destroyed before the world, so it must let go of its pointers to them
  // here.
  for (auto& r : rigs) world.removeAction(r.get());
  for (auto& b : bodies) world.removeRigidBody(b.get());
  for (auto& o : objects) world.removeRigidBody(o.get());
}

// Takes a copy because it sorts. The index is rounded down without averaging: the median of 4
// values is the third, and p = 1 is held to the last. An empty list gives 0.
double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  int level = argc > 1 ? std::atoi(argv[1]) : 30;
  namespace fs = std::filesystem;
  fs::path dir = fs::path(BUSGAME_BINARY_DIR) / "tmp" / ("bench_headless" + std::to_string(level));
  // A save left by an earlier run would change what is measured.
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before the game reads it.
  std::ofstream(dir / "setup.jsonl") << "{\"frame\": 0, \"set\": {\"Started\": 1, \"Steering\": 1, \"Unlock_Levels\": "
                                     << level << ", \"IsGotWelcomeGift\": \"true\"}}\n";
  std::vector<std::string> args{"bench_headless", "--headless", "--autopilot", "--level", std::to_string(level),
                                "--seconds", "400", "--seed", "1", "--save-dir", (dir / "save").string(),
                                "--script", (dir / "setup.jsonl").string()};
  // These pointers lead into the strings of `args`, which must stay unchanged while the options
  // are parsed. The first entry stands in for the program's name.
  std::vector<char*> argvRun;
  for (auto& a : args) argvRun.push_back(a.data());
  std::string error;
  auto options = app::ParseOptions(static_cast<int>(argvRun.size()), argvRun.data(), error);
  if (!options) {
    std::fprintf(stderr, "bench_headless: %s\n", error.c_str());
    return 2;
  }
  // Static, so that the pointer handed to the engine stays valid until the process ends.
  static Meter meter;
  app::RunHooks hooks = app::PlatformHooks();
  // The platform's hook is copied before it is replaced; calling `hooks.afterBoot` from inside the
  // new hook would call itself.
  auto boot = hooks.afterBoot;
  hooks.afterBoot = [&](const app::Options& o) {
    if (boot) boot(o);
    Engine::AddSystem(&meter);
  };
  std::fflush(stdout);
  int code = app::Run(*options, game::BuildList(), hooks);
  // The averages below divide by these sizes.
  if (meter.frameMs.empty() || meter.samples.empty()) {
    std::printf("level %d: no level frames measured (exit %d)\n", level, code);
    return 1;
  }
  double total = 0;
  for (double ms : meter.frameMs) total += ms;
  const double frames = static_cast<double>(meter.frameMs.size());
  const double mean = total / frames;
  const double stepsPerFrame = static_cast<double>(meter.stepsInFrames) / frames;
  // The vehicles of the sample nearest the mean count, so the Bullet world drives as many.
  double meanCount = 0;
  for (auto& s : meter.samples) meanCount += static_cast<double>(s.size()) / static_cast<double>(meter.samples.size());
  // A tie goes to the earlier sample: with counts 4 and 6 and a mean of 5, the 4 stays.
  const std::vector<Vehicle>* pick = &meter.samples.front();
  for (auto& s : meter.samples)
    if (std::abs(static_cast<double>(s.size()) - meanCount) < std::abs(static_cast<double>(pick->size()) - meanCount))
      pick = &s;
  size_t wheels = 0;
  for (const Vehicle& v : *pick) wheels += v.wheels.size();
  std::vector<double> stepMs;
  double bulletGround = 0;
  // Three fresh worlds of 600 steps give 1800 times in one list, while `bulletGround` keeps the
  // last world's share.
  for (int rep = 0; rep < 3; ++rep) BulletSteps(meter.statics, *pick, 600, 0.03f, stepMs, bulletGround);
  double bulletTotal = 0;
  for (double ms : stepMs) bulletTotal += ms;
  const double bulletStep = bulletTotal / static_cast<double>(stepMs.size()) * 1000.0;
  // Brings one Bullet step to a game frame: 50 us a step at 1.5 steps a frame is 0.075 ms.
  const double bulletFrame = bulletStep * stepsPerFrame / 1000.0;
  const double bulletMedianFrame = Percentile(stepMs, 0.5) * stepsPerFrame;
  std::printf("level %d headless: %.0f frames, %.2f fixed steps a frame; frame mean %.3f ms, median %.3f ms, p90 %.3f ms\n",
              level, frames, stepsPerFrame, mean, Percentile(meter.frameMs, 0.5), Percentile(meter.frameMs, 0.9));
  std::printf("  vehicles driving: %.1f on average; Bullet world of the level's %zu static colliders and %zu raycast "
              "vehicles (%zu wheels): %.1f us a step, %.3f ms a frame (median %.3f ms)\n",
              meanCount, meter.statics.size(), pick->size(), wheels, bulletStep, bulletFrame, bulletMedianFrame);
  std::printf("  wheels on the ground: %.0f %% in the game, %.0f %% in the Bullet world\n",
              meter.wheelFrames ? 100.0 * static_cast<double>(meter.grounded) / static_cast<double>(meter.wheelFrames) : 0.0,
              100.0 * bulletGround);
  // Above 1, the whole game frame, scripts included, costs more than the bare physics.
  std::printf("  game frame / Bullet frame: %.2f (means), %.2f (medians)\n", mean / bulletFrame,
              Percentile(meter.frameMs, 0.5) / bulletMedianFrame);
  return code;
}
