// Shared materials and renderer bookkeeping that needs no GPU.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/UiDrawList.h"

using namespace engine;

// Objects, the renderer registry and the render settings are static state shared by every test in
// the process, so each test starts from a reset and leaves one behind.
class RenderObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    RenderSettings::Reset();
  }
  void TearDown() override {
    // Runs after every test though only the headless one installs a renderer, so Uninstall has to
    // cope with none being there.
    Renderer::Uninstall();
    Engine::Reset();
    // The sun is a static pointer to a light in the scene; without this it could carry over into
    // the next test.
    RenderSettings::Reset();
  }
};

TEST_F(RenderObjects, TextureSwapReachesEveryRendererSharingTheMaterial) {
  auto road = Material::Create(Color::white(), Texture::Solid(2, 2, 90, 90, 90), "road");
  auto mesh = Mesh::Plane(10, 10);
  std::vector<MeshRenderer*> pieces;
  for (int i = 0; i < 3; ++i) pieces.push_back(GameObject::Create("road")->AddComponent<MeshRenderer>(mesh, road));
  auto own = GameObject::Create("kerb")->AddComponent<MeshRenderer>(mesh, Material::Create());

  auto snowy = Texture::Solid(2, 2, 240, 240, 250);
  // Swaps the texture inside the one material the three pieces hold, so no piece has to be
  // visited.
  road->SetTexture(snowy);
  for (MeshRenderer* r : pieces) EXPECT_EQ(r->material()->mainTexture, snowy);
  EXPECT_NE(own->material()->mainTexture, snowy) << "a renderer with its own material is untouched";

  // A copy of an object shares the material too.
  GameObject* copy = GameObject::Instantiate(pieces[0]->gameObject());
  road->SetColor(Color(1, 0, 0));
  EXPECT_EQ(copy->GetComponent<MeshRenderer>()->material()->color, Color(1, 0, 0));
}

TEST_F(RenderObjects, RendererBoundsFollowTheTransform) {
  GameObject* g = GameObject::Create("bus");
  auto* r = g->AddComponent<MeshRenderer>(Mesh::Box({2, 3, 10}), Material::Create());
  EXPECT_EQ(r->bounds().center, Vector3(0.f));
  g->transform()->set_position({5, 0, 0});
  // The box is 2 x 3 x 10, so its half sizes are 1, 1.5 and 5; a quarter turn about y swaps the x
  // and z ones.
  g->transform()->set_eulerAngles({0, 90, 0});
  Bounds b = r->bounds();
  EXPECT_NEAR(b.center.x, 5.f, 1e-4f);
  EXPECT_NEAR(b.extents.x, 5.f, 1e-4f) << "turned a quarter, its length lies along x";
  EXPECT_NEAR(b.extents.z, 1.f, 1e-4f);
  // A parent's move counts as well.
  GameObject* parent = GameObject::Create("route");
  g->transform()->SetParent(parent->transform(), false);
  // Moved only after the child is attached, so the 100 can reach the bounds through the hierarchy
  // alone.
  parent->transform()->set_position({0, 0, 100});
  EXPECT_NEAR(r->bounds().center.z, 100.f, 1e-3f);
}

TEST_F(RenderObjects, RegistryForgetsDestroyedRenderers) {
  size_t before = MeshRenderer::All().size();
  // No mesh or material is given: the component by itself is enough to be registered.
  for (int i = 0; i < 50; ++i) GameObject::Create("b")->AddComponent<MeshRenderer>();
  EXPECT_EQ(MeshRenderer::All().size(), before + 50);
  Engine::Reset();
  EXPECT_EQ(MeshRenderer::All().size(), 0u);
}

TEST_F(RenderObjects, SunIsTheChosenOrFirstActiveDirectionalLight) {
  EXPECT_EQ(RenderSettings::ActiveSun(), nullptr);
  auto* lamp = GameObject::Create("lamp")->AddComponent<Light>(LightType::Point);
  EXPECT_EQ(RenderSettings::ActiveSun(), nullptr);
  auto* a = GameObject::Create("a")->AddComponent<Light>(LightType::Directional);
  auto* b = GameObject::Create("b")->AddComponent<Light>(LightType::Directional);
  // With no sun chosen, the light made first wins over b.
  EXPECT_EQ(RenderSettings::ActiveSun(), a);
  RenderSettings::sun = b;
  EXPECT_EQ(RenderSettings::ActiveSun(), b);
  // The setting still points at b, but an inactive choice is passed over and the search falls back
  // to a.
  b->gameObject()->SetActive(false);
  EXPECT_EQ(RenderSettings::ActiveSun(), a);
  // The lamp is active, so its type alone rules it out.
  RenderSettings::sun = lamp;
  EXPECT_EQ(RenderSettings::ActiveSun(), a) << "a point light is never the sun";
}

TEST_F(RenderObjects, HeadlessRendererRunsFramesAndDrainsTheInterfaceList) {
  Renderer& r = Renderer::Install(nullptr);
  EXPECT_TRUE(r.headless());
  GameObject::Create("cam")->AddComponent<Camera>();
  GameObject::Create("box")->AddComponent<MeshRenderer>(Mesh::Box(), Material::Create())->isStatic = true;
  DrawQuad q;
  q.rect = {0, 0, 10, 10};
  // Queued once, before the loop: the list can only be empty afterwards if a frame cleared it,
  // even with no window to draw to.
  UiDrawList::Current().Add(q);
  for (int i = 0; i < 3; ++i) Engine::Frame(1.f / 60.f);
  EXPECT_TRUE(UiDrawList::Current().quads().empty());
  EXPECT_EQ(r.stats().drawCalls, 0);
  EXPECT_FALSE(r.SaveScreenshot("/tmp/never.png"));
}
