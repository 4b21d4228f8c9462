// Collision enter counts contacts between things, not between parts or bounces: a body of several
// parts touching something is one contact, pressing or jiggling against it keeps that one contact,
// and only a real parting (a moment apart) lets the next touch count again.
#include "PhysicsTestSupport.h"

namespace physics_test {
namespace {

class ContactFixture : public PhysicsFixture {
 protected:
  // A car whose body is three boxes (cab, bed, bumper), the way a bus is built.
  static VehicleTestRig CompoundCar(Vector3 pos = {0, 0, 0}) {
    VehicleTestRig car(VehicleTestRig::Bus(), pos);
    GameObject* bumper = GameObject::Create("Bumper", car.root->transform());
    bumper->transform()->set_localPosition({0, 0.9f, 5.6f});
    bumper->AddComponent<BoxCollider>()->set_size({2.5f, 0.5f, 0.3f});
    GameObject* roof = GameObject::Create("Roof", car.root->transform());
    roof->transform()->set_localPosition({0, 3.0f, 0});
    roof->AddComponent<BoxCollider>()->set_size({2.4f, 0.2f, 10.8f});
    return car;
  }
  static GameObject* Wall(float z) {
    GameObject* wall = Box("Wall", {0, 2, z}, {8, 4, 1});
    return wall;
  }
  static int Hits(const Recorder* r, const std::string& name) {
    int n = 0;
    for (const Collision& c : r->collisions)
      if (c.gameObject && c.gameObject->name == name) ++n;
    return n;
  }
};

TEST_F(ContactFixture, BodyOfSeveralPartsLandingOnTheGroundTouchesItOnce) {
  Ground();
  GameObject* crate = Box("Crate", {0, 2, 0}, {1, 1, 1});
  for (float x : {-0.45f, 0.45f}) {  // two feet under the crate, both land
    GameObject* foot = Box("Foot", {0, 0, 0}, {0.3f, 0.2f, 1.f});
    foot->transform()->SetParent(crate->transform());
    foot->transform()->set_localPosition({x, -0.6f, 0});
  }
  crate->AddComponent<Rigidbody>()->mass = 20.f;
  auto* log = crate->AddComponent<Recorder>();
  Seconds(3.f);
  EXPECT_EQ(Hits(log, "Ground"), 1);
}

TEST_F(ContactFixture, CarHeldAgainstAWallForTenSecondsTouchesItOnce) {
  Ground();
  Wall(9.f);
  VehicleTestRig car = CompoundCar();
  auto* log = car.root->AddComponent<Recorder>();
  Seconds(1.f);
  car.Motor(3000.f);  // drives into the wall and keeps pushing, wheels spinning, body jiggling
  Seconds(12.f);
  EXPECT_GT(car.position().z, 1.5f) << "reached the wall";
  EXPECT_EQ(Hits(log, "Wall"), 1);
}

TEST_F(ContactFixture, BackingOffAndDrivingInAgainCountsASecondTouch) {
  Ground();
  Wall(9.f);
  VehicleTestRig car = CompoundCar();
  auto* log = car.root->AddComponent<Recorder>();
  Seconds(1.f);
  car.Motor(3000.f);
  Seconds(4.f);
  ASSERT_EQ(Hits(log, "Wall"), 1);
  car.Motor(-3000.f);
  Seconds(2.5f);
  EXPECT_LT(car.position().z, 0.f) << "backed well away";
  car.Motor(3000.f);
  Seconds(8.f);
  EXPECT_EQ(Hits(log, "Wall"), 2);
}

TEST_F(ContactFixture, DestroyingAThingInContactForgetsTheContact) {
  Ground();
  GameObject* wall = Wall(9.f);
  VehicleTestRig car = CompoundCar();
  auto* log = car.root->AddComponent<Recorder>();
  Seconds(1.f);
  car.Motor(3000.f);
  Seconds(4.f);
  ASSERT_EQ(Hits(log, "Wall"), 1);
  GameObject::Destroy(wall);
  Steps(2);
  Wall(car.position().z + 6.2f);  // a new wall right in front: a new thing, a new touch
  Seconds(3.f);
  EXPECT_EQ(Hits(log, "Wall"), 2);
}

}  // namespace
}  // namespace physics_test
