#pragma once
// A bare Bullet world with gravity, as Bullet's own samples set one up: the yardstick the
// benchmarks hold the engine's physics against.
#include <btBulletDynamicsCommon.h>

namespace bench {

struct BulletWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  BulletWorld() { world.setGravity(btVector3(0, -9.81f, 0)); }
};

}  // namespace bench
