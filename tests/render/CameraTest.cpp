// Camera maths without a GPU: projection to pixels, rays back, and which camera is main.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Input.h"
#include "engine/render/Camera.h"

using namespace engine;

// Checks Camera's projection and its inverse by arithmetic on a 1280 by 800 screen, whose centre
// is (640, 400) and whose aspect is 1.6. Make places a camera, WorldToScreenPoint gives pixels
// with y growing upward and depth in z, and the ray and world conversions must lead back to the
// same point. Engine and Screen hold global state, so the engine is reset around each test.
class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    Screen::width = 1280;
    Screen::height = 800;
  }
  void TearDown() override { Engine::Reset(); }
  Camera* Make(Vector3 pos, Vector3 euler, const std::string& tag = "Untagged") {
    GameObject* g = GameObject::Create("cam");
    g->tag = tag;
    g->transform()->set_position(pos);
    g->transform()->set_eulerAngles(euler);
    return g->AddComponent<Camera>();
  }
};

TEST_F(CameraTest, PointStraightAheadLandsAtTheCentre) {
  struct Case {
    Vector3 pos, euler;
  } cases[] = {{{0, 0, 0}, {0, 0, 0}}, {{10, 2, -5}, {0, 90, 0}}, {{0, 5, 0}, {30, 200, 0}}, {{-3, 1, 7}, {-15, 45, 10}}};
  for (const Case& c : cases) {
    Camera* cam = Make(c.pos, c.euler);
    Vector3 ahead = cam->transform()->position() + cam->transform()->forward() * 12.f;
    Vector3 s = cam->WorldToScreenPoint(ahead);
    EXPECT_NEAR(s.x, 640.f, 0.05f);
    EXPECT_NEAR(s.y, 400.f, 0.05f);
    EXPECT_NEAR(s.z, 12.f, 1e-3f) << "depth is the distance ahead";
    // Leaves no camera of this case behind for the next one.
    Engine::Reset();
  }
}

TEST_F(CameraTest, RightIsRightAndUpIsUp) {
  Camera* cam = Make({0, 0, 0}, {0, 0, 0});
  Vector3 right = cam->WorldToScreenPoint({2, 0, 10});
  Vector3 up = cam->WorldToScreenPoint({0, 2, 10});
  // Depth keeps its sign, which is how a caller tells a point behind the camera from one ahead.
  Vector3 behind = cam->WorldToScreenPoint({0, 0, -10});
  EXPECT_GT(right.x, 640.f);
  EXPECT_NEAR(right.y, 400.f, 1e-3f);
  EXPECT_GT(up.y, 400.f);
  EXPECT_LT(behind.z, 0.f);
  // The top edge of the view is half the vertical field of view above the axis.
  cam->fieldOfView = 90.f;
  // Half of 90 degrees is 45, whose tangent is 1, so at depth 10 the top edge lies 10 up. The side
  // edge lies 10 * 1.6 = 16 out.
  EXPECT_NEAR(cam->WorldToScreenPoint({0, 10, 10}).y, 800.f, 0.05f);
  EXPECT_NEAR(cam->WorldToScreenPoint({16, 0, 10}).x, 1280.f, 0.05f) << "aspect 1.6 widens the view";
}

TEST_F(CameraTest, ScreenRayPassesThroughTheProjectedPoint) {
  Camera* cam = Make({4, 3, -2}, {20, 35, 0});
  for (Vector3 p : {Vector3(4, 0, 10), Vector3(-5, 2, 8), Vector3(10, -1, 3)}) {
    Vector3 s = cam->WorldToScreenPoint(p);
    Ray r = cam->ScreenPointToRay(s);
    Vector3 toP = p - r.origin;
    // The point of the ray nearest to p. This projection holds only for a direction of length 1,
    // which is checked below.
    Vector3 closest = r.origin + r.direction * glm::dot(toP, r.direction);
    EXPECT_LT(glm::length(closest - p), 1e-3f);
    EXPECT_NEAR(glm::length(r.direction), 1.f, 1e-5f);
    // Needs the depth that s carries in z; x and y alone give only a ray.
    EXPECT_LT(glm::length(cam->ScreenToWorldPoint(s) - p), 1e-3f);
  }
}

TEST_F(CameraTest, MainPrefersTheTaggedActiveCamera) {
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* first = Make({0, 0, 0}, {0, 0, 0});
  EXPECT_EQ(Camera::main(), first);
  Camera* tagged = Make({0, 0, 0}, {0, 0, 0}, "MainCamera");
  EXPECT_EQ(Camera::main(), tagged);
  tagged->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), first) << "an inactive camera is never main";
  first->set_enabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
  tagged->gameObject()->SetActive(true);
  // Two cameras exist, but the first is still disabled and is not counted.
  EXPECT_EQ(Camera::allCameras().size(), 1u);
}
