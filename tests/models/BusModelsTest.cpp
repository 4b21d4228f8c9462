// The buses' models: the files under assets/models are what the generator makes, every catalogue
// bus has its model with the parts the bus rules need, and each fits inside its bus's colliders.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Model.h"
#include "game/vehicle/BusBody.h"
#include "game/vehicle/BusCatalogue.h"
#include "game/vehicle/BusModels.h"
#include "game/vehicle/LampGlow.h"
#include "tools/modelgen/Generate.h"

using namespace engine;

TEST(BusModels, TheCheckedInFilesAreWhatTheGeneratorMakes) {
  // Regenerate with: build/release/tools/modelgen/modelgen
  EXPECT_TRUE(modelgen::WriteOrCheck(std::string(BUSGAME_SOURCE_DIR) + "/assets/models", true));
}

TEST(BusModels, EveryBusHasItsModelWithTheNamedParts) {
  const auto& cat = game::BusCatalogue();
  ASSERT_EQ(cat.size(), 10u);
  for (size_t i = 0; i < cat.size(); ++i) {
    const game::BusSpec& s = cat[i];
    SCOPED_TRACE(s.name);
    std::string error;
    auto model = Model::Load(game::BusModelPath(static_cast<int>(i)), error);
    ASSERT_TRUE(model) << error;
    for (const char* part : {"Chassis", "Glass", "Dashboard", "SteeringWheel", "Wiper", "HeadLampL", "HeadLampR",
                             "IndicatorL", "IndicatorR", "RearLampL", "RearLampR", "WheelModelFL", "WheelModelFR",
                             "WheelModelRL", "WheelModelRR"})
      EXPECT_GE(model->Find(part), 0) << part;
    for (size_t a = 0; a < s.extraRearAxles.size(); ++a)
      for (const char* side : {"L", "R"}) EXPECT_GE(model->Find("WheelModelExtra" + std::to_string(a) + side), 0);
    EXPECT_EQ(model->Find("StopArm") >= 0, s.style == "school") << "only school buses carry a stop arm";

    // The wheels stand where the wheel colliders hold them at rest, the right ones on the right.
    const float restY = s.mountHeight - s.targetPosition * s.suspensionDistance;
    const ModelNode& fr = model->nodes[static_cast<size_t>(model->Find("WheelModelFR"))];
    EXPECT_NEAR(fr.position.x, s.track * 0.5f, 1e-4f);
    EXPECT_NEAR(fr.position.y, restY, 1e-4f);
    EXPECT_NEAR(fr.position.z, s.frontAxle, 1e-4f);
    // Head lamps at the front, rear lamps at the back, the right indicator on the right.
    EXPECT_GT(model->nodes[static_cast<size_t>(model->Find("HeadLampL"))].position.z, s.length * 0.45f);
    EXPECT_LT(model->nodes[static_cast<size_t>(model->Find("RearLampR"))].position.z, -s.length * 0.45f);
    EXPECT_GT(model->nodes[static_cast<size_t>(model->Find("IndicatorR"))].position.x, 0.f);

    // The body fits the bus's size (mirrors and bumpers may stand a little proud), and stands on
    // its wheels, which touch the ground.
    Bounds b = model->ComputeBounds();
    Vector3 lo = b.center - b.extents, hi = b.center + b.extents;
    EXPECT_NEAR(lo.y, restY - s.radiusRear, 0.02f) << "the wheels reach the ground";
    EXPECT_LE(hi.y, s.height + 0.1f);
    EXPECT_GE(hi.y, s.height - 0.05f);
    EXPECT_LE(hi.x, s.width * 0.5f + 0.4f);
    EXPECT_GE(lo.x, -s.width * 0.5f - 0.4f);
    EXPECT_NEAR(hi.z, s.length * 0.5f + 0.21f, 0.05f);
    EXPECT_NEAR(lo.z, -s.length * 0.5f - 0.2f, 0.05f);
  }
}

TEST(BusModels, ABuiltBusWearsItsModelAndLightsItsLamps) {
  Engine::Reset();
  game::BusParts parts;
  GameObject* bus = game::BuildBusBody(0, nullptr, false, parts);
  ASSERT_NE(bus, nullptr);
  ASSERT_NE(parts.chassis, nullptr);
  EXPECT_NE(bus->transform()->Find("Chassis/Glass"), nullptr) << "the model's parts hang from the bus";
  EXPECT_NE(bus->transform()->Find("Chassis/StopArm"), nullptr);
  ASSERT_EQ(parts.headLamps.size(), 2u);
  ASSERT_EQ(parts.indicatorLamps.size(), 2u);
  ASSERT_EQ(parts.rearLamps.size(), 2u);
  EXPECT_EQ(parts.indicatorLamps[0]->name, "IndicatorR");
  for (GameObject* lamp : parts.indicatorLamps) {
    EXPECT_NE(lamp->GetComponent<Light>(), nullptr);
    EXPECT_NE(lamp->GetComponent<game::LampGlow>(), nullptr);
  }
  // Each lamp has its own glass, so one indicator can blink while the other stays dark.
  auto glassOf = [](GameObject* g) { return g->GetComponent<MeshRenderer>()->materials[0]; };
  EXPECT_NE(glassOf(parts.indicatorLamps[0]), glassOf(parts.indicatorLamps[1]));
  ASSERT_NE(parts.wiper, nullptr);
  EXPECT_EQ(parts.wiper->name, "Wiper");
  ASSERT_NE(parts.modelFL, nullptr);
  ASSERT_NE(parts.modelRR, nullptr);
  EXPECT_EQ(parts.modelFL->parent(), bus->transform());
  EXPECT_NE(bus->transform()->Find("Chassis/SignFront"), nullptr) << "the lettering on the front panel";
  Engine::Reset();
}
