// Particles live on the CPU: emission, lifetime, following the object, switching off.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/ParticleEffect.h"

using namespace engine;

// Steps the engine by hand with a fixed frame time and checks how many particles a ParticleEffect
// holds, where they are and how they look. At the default 0.05 s, 20 calls of Frame make one
// second, which is what the expected counts are worked out from. The engine is reset around each
// test, so effects from one are not met in the next.
class Particles : public ::testing::Test {
 protected:
  void SetUp() override { Engine::Reset(); }
  void TearDown() override { Engine::Reset(); }
  static void Run(int frames, float dt = 0.05f) {
    for (int i = 0; i < frames; ++i) Engine::Frame(dt);
  }
};

TEST_F(Particles, EmitsAtItsRateAndStopsWhenAsked) {
  GameObject* g = GameObject::Create("wheel");
  auto* fx = g->AddComponent<ParticleEffect>(ParticlePreset::WheelSmoke);
  fx->emissionRate = 20.f;
  fx->startLifetime = 10.f;  // none dies during the count
  Run(20);                   // one second
  EXPECT_NEAR(fx->particleCount(), 20, 2);
  fx->Stop();
  int held = fx->particleCount();
  // These 0.2 s would add about four particles at 20 a second if emission went on.
  Run(4);
  EXPECT_EQ(fx->particleCount(), held) << "stopped: no new ones, old ones still in the air";
  fx->startLifetime = 0.1f;
  // The particles from the first part were given 10 s to live and would still be counted below.
  fx->Clear();
  fx->Play();
  Run(40);
  // 20 a second living 0.1 s leaves about two in the air, though some 40 are emitted over the two
  // seconds.
  EXPECT_LE(fx->particleCount(), 4) << "short-lived ones do not pile up";
  fx->Stop();
  Run(10);
  EXPECT_EQ(fx->particleCount(), 0);
}

TEST_F(Particles, SwitchedOffWithItsObject) {
  GameObject* g = GameObject::Create("rain");
  auto* fx = g->AddComponent<ParticleEffect>(ParticlePreset::Rain);
  Run(10);
  EXPECT_GT(fx->particleCount(), 100);
  g->SetActive(false);
  // Checked before any frame runs: switching off must empty the effect at once.
  EXPECT_EQ(fx->particleCount(), 0);
  Run(5);
  EXPECT_EQ(fx->particleCount(), 0);
  g->SetActive(true);
  // No call to Play here; emission has to resume by itself.
  Run(5);
  EXPECT_GT(fx->particleCount(), 0) << "back on with its object";
}

TEST_F(Particles, RainFallsAroundTheObjectWhereverItGoes) {
  GameObject* g = GameObject::Create("camera rig");
  g->transform()->set_eulerAngles({0, 0, 90});  // a tilted rig must not tilt the rain
  auto* fx = g->AddComponent<ParticleEffect>(ParticlePreset::Rain);
  fx->maxParticles = 100000;
  g->transform()->set_position({500, 0, 500});
  // A single frame, so the particles are still close to where they were emitted.
  Run(1);
  ASSERT_GT(fx->particleCount(), 0);
  for (const Particle& p : fx->particles()) {
    EXPECT_LT(p.velocity.y, 0.f);
    EXPECT_LT(std::fabs(p.position.x - 500.f), fx->shapeBox.x);
    EXPECT_LT(std::fabs(p.position.z - 500.f), fx->shapeBox.z + fx->shapeOffset.z);
  }
}

TEST_F(Particles, SmokeIsPlacedInTheObjectsFrameAndFades) {
  GameObject* g = GameObject::Create("wheel");
  g->transform()->set_position({0, 0, 50});
  auto* fx = g->AddComponent<ParticleEffect>(ParticlePreset::WheelSmoke);
  fx->shapeOffset = {1.f, 0.f, 0.f};
  g->transform()->set_eulerAngles({0, 90, 0});  // local +x now points to world -z
  Run(3);
  ASSERT_GT(fx->particleCount(), 0);
  const Particle& p = fx->particles().front();
  // The offset of 1 along local x lands near z 49.
  EXPECT_LT(p.position.z, 50.f);
  // Copies, so the ages can be set without touching the effect's own particles.
  Particle young = p, old = p;
  young.age = 0.f;
  old.age = old.lifetime;
  EXPECT_GT(fx->ColorAt(young).a, fx->ColorAt(old).a);
}

TEST_F(Particles, CopiesKeepTheirSettings) {
  GameObject* g = GameObject::Create("wheel");
  auto* fx = g->AddComponent<ParticleEffect>(ParticlePreset::Snow);
  fx->emissionRate = 7.f;
  GameObject* copy = GameObject::Instantiate(g);
  auto* cfx = copy->GetComponent<ParticleEffect>();
  ASSERT_TRUE(cfx);
  EXPECT_EQ(cfx->preset, ParticlePreset::Snow);
  EXPECT_EQ(cfx->emissionRate, 7.f);
  // Original and copy are both listed; the count relies on the reset in SetUp.
  EXPECT_EQ(ParticleEffect::All().size(), 2u);
}
