// The people's models: a child and an adult with separate parts hung from their joints, worn by the
// figures of the levels in their own colours; moved, they swing arms and legs with the ground they
// cover, and left alone they stand still.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Model.h"
#include "game/world/Figures.h"

using namespace engine;

TEST(FigureModels, ChildAndAdultHaveTheirJointedPartsStandingOnTheGround) {
  for (bool child : {true, false}) {
    SCOPED_TRACE(child ? "child" : "adult");
    std::string error;
    auto model = Model::Load(game::FigureModelPath(child), error);
    ASSERT_TRUE(model) << error;
    for (const char* part : {"Torso", "Head", "Hair", "ArmL", "ArmR", "HandL", "LegL", "LegR", "ShoeR"})
      EXPECT_GE(model->Find(part), 0) << part;
    EXPECT_EQ(model->Find("Backpack") >= 0, child) << "children carry a school bag";
    const float H = game::FigureModelHeight(child);
    Bounds b = model->ComputeBounds();
    EXPECT_NEAR(b.center.y - b.extents.y, 0.f, 0.01f) << "feet on the ground";
    EXPECT_NEAR(b.center.y + b.extents.y, H, 0.04f * H);
    // Legs hang from the hips, left on the left; arms from the shoulders, above the hips.
    const ModelNode& legL = model->nodes[static_cast<size_t>(model->Find("LegL"))];
    const ModelNode& armR = model->nodes[static_cast<size_t>(model->Find("ArmR"))];
    EXPECT_LT(legL.position.x, 0.f);
    EXPECT_NEAR(legL.position.y, H * 0.46f, 0.01f);
    EXPECT_GT(armR.position.x, 0.f);
  }
}

namespace {
struct Figures : ::testing::Test {
  void SetUp() override { Engine::Reset(); }
  void TearDown() override { Engine::Reset(); }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Frame(1.f / 30.f);
  }
};
}  // namespace

TEST_F(Figures, AFigureWearsTheModelInItsOwnColoursAtItsOwnHeight) {
  game::FigureLook look = game::FigureLookFor(7, true);
  look.shirt = {0.1f, 0.8f, 0.2f};
  GameObject* kid = game::BuildFigure("Kid", look, nullptr);
  Transform* t = kid->transform();
  for (const char* part : {"Torso", "Torso/Head", "Torso/ArmL", "Torso/ArmR", "LegL", "LegR"})
    ASSERT_NE(t->Find(part), nullptr) << part;
  auto* torso = t->Find("Torso")->gameObject()->GetComponent<MeshRenderer>();
  ASSERT_NE(torso, nullptr);
  // The shirt's green is in the torso's colours (merged with the bag, the neck).
  bool green = false;
  for (const Color& c : torso->mesh->colors) green = green || (c.g > 0.5f && c.r < 0.2f && c.b < 0.3f);
  EXPECT_TRUE(green);
  Frames(1);
  // As tall as the look says: the top of the head at the height, the collider as before.
  float top = 0.f;
  for (MeshRenderer* r : kid->GetComponentsInChildren<MeshRenderer>()) {
    const glm::mat4 m = r->transform()->localToWorldMatrix();
    for (const Vector3& v : r->mesh->vertices) top = std::max(top, Vector3(m * glm::vec4(v, 1.f)).y);
  }
  EXPECT_NEAR(top, look.height, 0.05f * look.height);
  auto* cap = kid->GetComponent<CapsuleCollider>();
  ASSERT_NE(cap, nullptr);
  EXPECT_FLOAT_EQ(cap->height(), look.height);
  // An adult has no bag.
  GameObject* adult = game::BuildFigure("Adult", game::FigureLookFor(3, false), nullptr);
  EXPECT_EQ(adult->transform()->Find("Torso/Backpack"), nullptr);
  auto* motion = kid->GetComponent<game::FigureMotion>();
  EXPECT_EQ(motion->armL, t->Find("Torso/ArmL"));
  EXPECT_EQ(motion->legR, t->Find("LegR"));
}

TEST_F(Figures, MovedTheySwingArmsAndLegsWithTheGroundCoveredAndStandStillOtherwise) {
  GameObject* g = game::BuildFigure("Walker", game::FigureLookFor(11, true), nullptr);
  auto* m = g->GetComponent<game::FigureMotion>();
  Frames(5);
  const Quaternion legRest = m->legL->localRotation(), armRest = m->armR->localRotation();
  Frames(20);
  EXPECT_FALSE(m->walking);
  EXPECT_LT(Quat::Angle(m->legL->localRotation(), legRest), 0.01f) << "standing figures do not move their limbs";
  EXPECT_LT(Quat::Angle(m->armR->localRotation(), armRest), 0.01f);

  // Moved by a fixed amount a frame, as the stop's walk does: legs and arms swing, opposite ways.
  float widestLeg = 0.f, widestArm = 0.f;
  bool opposite = true;
  for (int i = 0; i < 30; ++i) {
    g->transform()->set_localPosition(g->transform()->localPosition() + Vector3(0.f, 0.f, 0.05f));
    Frames(1);
    EXPECT_TRUE(m->walking);
    widestLeg = std::max(widestLeg, Quat::Angle(m->legL->localRotation(), legRest));
    widestArm = std::max(widestArm, Quat::Angle(m->armR->localRotation(), armRest));
    const float l = (m->legL->localRotation() * Vector3(0, -1, 0)).z, r = (m->legR->localRotation() * Vector3(0, -1, 0)).z;
    if (std::abs(l) > 0.05f) opposite = opposite && l * r < 0.f;
  }
  EXPECT_GT(widestLeg, 15.f);
  EXPECT_GT(widestArm, 10.f);
  EXPECT_TRUE(opposite) << "the legs step one forward, one back";

  // Twice as far a frame: the step cycle goes twice as fast (the feet keep pace with the ground).
  auto cycleOver = [&](float perFrame, int frames) {
    int flips = 0;
    float last = (m->legL->localRotation() * Vector3(0, -1, 0)).z;
    for (int i = 0; i < frames; ++i) {
      g->transform()->set_localPosition(g->transform()->localPosition() + Vector3(perFrame, 0.f, 0.f));
      Frames(1);
      float z = (m->legL->localRotation() * Vector3(0, -1, 0)).z;
      flips += (z > 0.f) != (last > 0.f);
      last = z;
    }
    return flips;
  };
  const int slow = cycleOver(0.03f, 120), fast = cycleOver(0.06f, 120);
  EXPECT_GE(slow, 3);
  EXPECT_NEAR(static_cast<float>(fast), 2.f * static_cast<float>(slow), 2.f);

  // Stopped: back to rest within a second, then still.
  Frames(30);
  EXPECT_FALSE(m->walking);
  EXPECT_LT(Quat::Angle(m->legL->localRotation(), legRest), 0.01f);
  EXPECT_LT(Quat::Angle(m->armR->localRotation(), armRest), 0.01f);
  // Put somewhere else in one go (a level placing its people): no steps.
  g->transform()->set_localPosition(g->transform()->localPosition() + Vector3(30.f, 0.f, 0.f));
  Frames(1);
  EXPECT_FALSE(m->walking);
}
