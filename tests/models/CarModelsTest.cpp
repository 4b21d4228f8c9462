// The town cars' and the train's models: each of the five kinds has its model with the named parts, fits the car's
// collider and stands on its wheels; a traffic car built in a level wears it, in its own colour,
// with the physics it always had.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Model.h"
#include "game/scenes/LevelTraffic.h"
#include "game/traffic/AIDriverMotor.h"
#include "game/world/LevelData.h"

using namespace engine;

TEST(CarModels, EveryKindHasItsModelWithTheNamedPartsAndFitsItsCar) {
  ASSERT_EQ(game::CarKinds().size(), 5u);
  for (const game::CarKind& k : game::CarKinds()) {
    SCOPED_TRACE(k.name);
    std::string error;
    auto model = Model::Load(game::TrafficCarModelPath(k), error);
    ASSERT_TRUE(model) << error;
    for (const char* part : {"Body", "Trim", "HeadLampL", "HeadLampR", "RearLampL", "RearLampR", "WheelModelFL",
                             "WheelModelFR", "WheelModelRL", "WheelModelRR"})
      EXPECT_GE(model->Find(part), 0) << part;
    const game::TrafficCarShape s = game::TrafficShapeOf(k);
    struct Wheel {
      const char* name;
      float x, z;
    };
    for (const Wheel& w : {Wheel{"WheelModelFL", -s.track * 0.5f, s.frontAxle}, Wheel{"WheelModelRR", s.track * 0.5f, s.rearAxle}}) {
      const ModelNode& n = model->nodes[static_cast<size_t>(model->Find(w.name))];
      EXPECT_NEAR(n.position.x, w.x, 1e-4f) << w.name;
      EXPECT_NEAR(n.position.y, s.radius, 1e-4f) << w.name;
      EXPECT_NEAR(n.position.z, w.z, 1e-4f) << w.name;
    }
    EXPECT_GT(model->nodes[static_cast<size_t>(model->Find("HeadLampR"))].position.z, k.length * 0.45f);
    EXPECT_GT(model->nodes[static_cast<size_t>(model->Find("HeadLampR"))].position.x, 0.f);
    EXPECT_LT(model->nodes[static_cast<size_t>(model->Find("RearLampL"))].position.z, -k.length * 0.45f);
    // As long, wide and high as the kind says (bumpers, mirrors and a taxi's sign a little proud),
    // its wheels on the ground.
    Bounds b = model->ComputeBounds();
    Vector3 lo = b.center - b.extents, hi = b.center + b.extents;
    EXPECT_NEAR(lo.y, 0.f, 0.02f);
    EXPECT_NEAR(hi.y, k.height, std::string(k.name) == "taxi" ? 0.25f : 0.06f);
    EXPECT_NEAR(hi.z - lo.z, k.length, 0.25f);
    EXPECT_LE(hi.x - lo.x, k.width + 0.4f);
    EXPECT_GE(hi.x - lo.x, k.width - 0.02f);
  }
}

TEST(CarModels, ATrafficCarWearsItsKindsModelInItsOwnColour) {
  Engine::Reset();
  game::TrafficRoute route;
  route.folder = "Route";
  route.prefix = "WP";
  for (int i = 0; i < 3; ++i) route.waypoints.push_back({{0.f, 0.f, 20.f * static_cast<float>(i)}, 10, false});
  auto plain = Material::Create(Color::white());
  for (const game::CarKind& k : game::CarKinds()) {
    SCOPED_TRACE(k.name);
    game::TrafficCar car;
    car.name = std::string("Car_") + k.name;
    car.tag = k.tag;
    car.colour = "#2040c0";
    GameObject* g = game::BuildTrafficCar(car, route, nullptr, plain);
    Transform* t = g->transform();
    Transform* body = t->Find("Body");
    ASSERT_NE(body, nullptr);
    ASSERT_NE(t->Find("Body/Trim"), nullptr) << "built from plain shapes, not the model";
    ASSERT_NE(t->Find("Body/HeadLampL"), nullptr);
    auto* r = body->gameObject()->GetComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(r->material()->color.b, 0xc0 / 255.f, 1e-3f);
    EXPECT_NEAR(r->material()->color.r, 0x20 / 255.f, 1e-3f);
    // The motor turns the model's own wheels, placed where the colliders hold them.
    auto* motor = g->GetComponent<game::AIDriverMotor>();
    ASSERT_NE(motor, nullptr);
    EXPECT_EQ(motor->flWheel, t->Find("WheelModelFL"));
    EXPECT_EQ(motor->rrWheel, t->Find("WheelModelRR"));
    ASSERT_NE(motor->flWheel->gameObject()->GetComponent<MeshRenderer>(), nullptr);
    int wheelModels = 0;
    for (Transform* c : t->children()) wheelModels += c->gameObject()->name == "WheelModelFL";
    EXPECT_EQ(wheelModels, 1) << "a second set of wheels";
    // Physics as before: one box above the wheels' rays, four wheel colliders, the kind's mass.
    const game::TrafficCarShape s = game::TrafficShapeOf(k);
    EXPECT_FLOAT_EQ(g->GetComponent<Rigidbody>()->mass, s.mass);
    auto* box = g->GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_FLOAT_EQ(box->size().x, k.width);
    EXPECT_FLOAT_EQ(box->center().y, s.radius * 2.f + 0.04f + (k.height - s.radius * 2.f - 0.04f) * 0.5f);
    EXPECT_EQ(g->GetComponentsInChildren<WheelCollider>().size(), 4u);
    EXPECT_EQ(g->tag, k.tag);
  }
  Engine::Reset();
}

TEST(TrainModel, LocomotiveAndCarriageRunBackFromTheirFrontsOnTheRails) {
  std::string error;
  auto model = Model::Load(std::string(BUSGAME_SOURCE_DIR) + "/assets/models/train.gltf", error);
  ASSERT_TRUE(model) << error;
  struct Part {
    const char* name;
    float length;
  };
  for (const Part& p : {Part{"Locomotive", 16.f}, Part{"Carriage", 18.f}}) {
    SCOPED_TRACE(p.name);
    const int n = model->Find(p.name);
    ASSERT_GE(n, 0);
    const Bounds b = model->nodes[static_cast<size_t>(n)].mesh->bounds();
    const Vector3 lo = b.center - b.extents, hi = b.center + b.extents;
    // Buffers stand a little proud of the ends; the train keeps within the loading gauge.
    EXPECT_NEAR(hi.z, 0.f, 0.4f);
    EXPECT_NEAR(lo.z, -p.length, 0.4f);
    EXPECT_NEAR(lo.y, 0.f, 0.1f) << "the wheels on the rails";
    EXPECT_LT(hi.y, 4.8f);
    EXPECT_LT(hi.x - lo.x, 3.2f);
  }
}

TEST(SignalModel, TheSignalHeadAndCrossingPostKeepTheSizeTheirLampsArePlacedFor) {
  std::string error;
  auto model = Model::Load(std::string(BUSGAME_SOURCE_DIR) + "/assets/models/signals.gltf", error);
  ASSERT_TRUE(model) << error;
  struct Part {
    const char* name;
    Vector3 lo, hi;  // the box the lamps' places assume, with a little room
  };
  for (const Part& p : {Part{"SignalHead", {-0.8f, -0.97f, -0.35f}, {0.5f, 0.97f, 0.42f}},
                        Part{"CrossingPost", {-1.5f, 0.f, -0.25f}, {0.25f, 5.f, 0.42f}}}) {
    SCOPED_TRACE(p.name);
    const int n = model->Find(p.name);
    ASSERT_GE(n, 0);
    const Bounds b = model->nodes[static_cast<size_t>(n)].mesh->bounds();
    const Vector3 lo = b.center - b.extents, hi = b.center + b.extents;
    for (int a = 0; a < 3; ++a) {
      EXPECT_GE(lo[a], p.lo[a]) << "axis " << a;
      EXPECT_LE(hi[a], p.hi[a]) << "axis " << a;
    }
  }
}
