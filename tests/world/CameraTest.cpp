// The camera rig: bay views, the drop-off sequence, half-occupied bays, the camera button's modes
// and the chase placement.
#include "tests/world/WorldFixture.h"

#include "game/world/ParkingTrigger.h"

using namespace engine;
using game::InGameManager;

class CameraRig : public WorldFixture {
 protected:
  void Career(int level = 1) {
    SetPref("FreeRide", 0);
    SetPref("SelectLevel", level);
    Load();
    ASSERT_NE(follow()->pr, nullptr);
  }
  Vector3 CamPos() const { return parts.camera->transform()->position(); }
  // Career level 2 with bus `which`, the chase camera settled behind it.
  Transform* SettledChase(int which) {
    SetPref("SelectBus", which);
    Career(2);
    InGameManager::camSelection = 0;
    Frames(120);
    return bus->transform();
  }
  void Bay(bool a, bool b, bool c, bool d) {
    follow()->pr->stopped = a;
    follow()->pr2->stopped = b;
    follow()->pr3->stopped2 = c;
    follow()->pr4->stopped2 = d;
  }
};

TEST_F(CameraRig, PickUpBayGlidesToTheFirstAnchorWhateverTheButtonSays) {
  Career();
  InGameManager::camSelection = 2;
  Frames(2);
  EXPECT_EQ(follow()->CamSwitcher, 4);
  Bay(true, true, false, false);
  Vector3 anchor = follow()->camLocation1->transform()->position();
  float before = Vec::Distance(CamPos(), anchor);
  Frames(1);
  EXPECT_EQ(follow()->CamSwitcher, 0);
  float after = Vec::Distance(CamPos(), anchor);
  // Each frame covers the frame delta's share of the remaining way.
  EXPECT_NEAR(after, before * (1.f - 0.05f), before * 0.01f + 0.01f);
  Frames(200);
  EXPECT_LT(Vec::Distance(CamPos(), anchor), 0.05f);
  // Pick-up over: the bus clears the flags and resets the button to the chase view.
  Bay(false, false, false, false);
  InGameManager::camSelection = 0;
  Frames(1);
  EXPECT_EQ(follow()->CamSwitcher, 1);
}

TEST_F(CameraRig, DropOffHoldsThreeSecondsThenTheSecondAnchorForGood) {
  Career();
  Frames(1);
  Bay(false, false, true, true);
  Frames(1);
  EXPECT_EQ(follow()->CamSwitcher, 0);
  EXPECT_TRUE(follow()->isCamMode);
  Frames(55);  // 2.75 s
  EXPECT_EQ(follow()->CamSwitcher, 0);
  Frames(6);
  EXPECT_EQ(follow()->CamSwitcher, 2);
  // The bus is held in the bay: the camera button changes nothing now, nor does one volume letting go.
  InGameManager::camSelection = 1;
  Frames(10);
  EXPECT_EQ(follow()->CamSwitcher, 2);
  Bay(false, false, false, true);
  Frames(10);
  EXPECT_EQ(follow()->CamSwitcher, 2);
  Bay(false, false, true, true);
  Frames(80);
  EXPECT_EQ(follow()->CamSwitcher, 2) << "the sequence starts once";
  Vector3 anchor = follow()->camLocation2->transform()->position();
  Frames(200);
  EXPECT_LT(Vec::Distance(CamPos(), anchor), 0.05f);
}

TEST_F(CameraRig, OneVolumeAloneChangesNothing) {
  struct Row {
    bool a, b, c, d;
  };
  for (Row r : {Row{true, false, false, false}, Row{false, true, false, false}, Row{false, false, true, false},
                Row{false, false, false, true}}) {
    Career();
    InGameManager::camSelection = 0;
    Frames(1);
    ASSERT_EQ(follow()->CamSwitcher, 1);
    Bay(r.a, r.b, r.c, r.d);
    InGameManager::camSelection = 3;
    Frames(5);
    EXPECT_EQ(follow()->CamSwitcher, 1) << r.a << r.b << r.c << r.d;
    EXPECT_FALSE(follow()->isCamMode);
  }
}

TEST_F(CameraRig, ButtonCyclesTheFourViews) {
  for (int freeRide : {1, 0}) {
    SetPref("FreeRide", freeRide);
    SetPref("SelectLevel", 4);
    Load();
    const int expected[4] = {1, 3, 4, 5};
    for (int sel = 0; sel < 4; ++sel) {
      InGameManager::camSelection = sel;
      Frames(1);
      EXPECT_EQ(follow()->CamSwitcher, expected[sel]) << "free ride " << freeRide << " selection " << sel;
    }
    InGameManager::camSelection = 7;
    Frames(1);
    EXPECT_EQ(follow()->CamSwitcher, 5) << "an unknown selection leaves the mode";
    // Cockpit view sits exactly on its anchor, which rides with the bus.
    InGameManager::camSelection = 1;
    bus->transform()->Translate({0, 0, 6});
    Frames(1);
    EXPECT_LT(Vec::Distance(CamPos(), follow()->camLocation3->transform()->position()), 1e-3f);
    // Side views take the anchor's ground position and the chase height.
    InGameManager::camSelection = 2;
    Frames(1);
    Vector3 a4 = follow()->camLocation4->transform()->position();
    EXPECT_NEAR(CamPos().x, a4.x, 1e-3f);
    EXPECT_NEAR(CamPos().z, a4.z, 1e-3f);
  }
}

TEST_F(CameraRig, ChaseSitsBehindTheBusAtItsDistanceAndHeight) {
  Transform* b = SettledChase(7);
  Vector3 rel = CamPos() - b->position();
  EXPECT_NEAR(glm::length(Vector2(rel.x, rel.z)), 24.f, 0.2f);
  EXPECT_NEAR(rel.y, 9.f, 0.2f);
  EXPECT_LT(glm::dot(Vec::Normalized(Vector3(rel.x, 0, rel.z)), b->forward()), -0.99f) << "behind, not beside";
  // Paused game time: nothing moves.
  Time::timeScale = 0.f;
  b->Rotate({0, 90, 0});
  Vector3 held = CamPos();
  Frames(10);
  EXPECT_LT(Vec::Distance(CamPos(), held), 0.5f);
  Time::timeScale = 1.f;
}

TEST_F(CameraRig, ChaseCameraStaysOutOfAWallBehindTheBusAndEasesBackAfter) {
  Transform* b = SettledChase(0);
  Vector3 roof = b->position() + b->up() * 3.f;
  float free = Vec::Distance(CamPos(), roof);
  // A building's wall across the view, 12 m behind the bus.
  GameObject* wall = GameObject::Create("Wall");
  wall->transform()->set_position(b->position() - b->forward() * 12.f + Vector3(0, 10, 0));
  wall->transform()->set_rotation(b->rotation());
  wall->AddComponent<BoxCollider>()->set_size({40.f, 20.f, 1.f});
  Frames(1);
  float pulled = Vec::Distance(CamPos(), roof);
  EXPECT_LT(pulled, 12.f / 0.9f) << "the camera is on the bus's side of the wall";
  EXPECT_GT(pulled, 3.f) << "and not inside the bus";
  EXPECT_FALSE(Physics::Linecast(roof, CamPos(), Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore))
      << "nothing between the bus and the camera";
  GameObject::Destroy(wall);
  Frames(2);
  float easing = Vec::Distance(CamPos(), roof);
  EXPECT_LT(easing, free - 2.f) << "eases back out, no jump";
  Frames(100);
  EXPECT_NEAR(Vec::Distance(CamPos(), roof), free, 0.3f);
}

TEST_F(CameraRig, ALampPostBetweenBusAndCameraDoesNotPullTheCameraIn) {
  Transform* b = SettledChase(0);
  Vector3 before = CamPos();
  GameObject* post = GameObject::Create("Lamp");
  Vector3 mid = (b->position() + b->up() * 3.f + before) * 0.5f;
  post->transform()->set_position({mid.x, mid.y - 3.f, mid.z});
  post->AddComponent<BoxCollider>()->set_size({0.25f, 12.f, 0.25f});
  Frames(1);
  EXPECT_LT(Vec::Distance(CamPos(), before), 0.5f);
}

namespace {
// Degrees between the camera's view and the direction to the middle of two bay volumes.
float OffTheBay(const GameObject* camera, const char* a, const char* b) {
  Vector3 bay = (GameObject::Find(a)->transform()->position() + GameObject::Find(b)->transform()->position()) * 0.5f;
  bay.y = 1.2f;
  const Transform* t = camera->transform();
  return Vec::Angle(t->forward(), bay - t->position());
}
}  // namespace

TEST_F(CameraRig, BoardingViewsLookAtTheBusInItsBay) {
  for (int level : {1, 12, 30}) {
    Career(level);
    Frames(2);
    Bay(true, true, false, false);
    Frames(120);
    EXPECT_LT(OffTheBay(parts.camera, "Trigger1", "Trigger2"), 2.f) << "pick-up, level " << level;
    EXPECT_GT(Vec::Distance(CamPos(), GameObject::Find("Trigger1")->transform()->position()), 12.f)
        << "far enough back for the whole bus";
  }
}

TEST_F(CameraRig, FirstSecondsInTheDropOffBayShowTheDropOffNotThePickUp) {
  Career(3);
  Frames(2);
  Bay(false, false, true, true);
  Vector3 drop = follow()->camLocation2->transform()->position();
  float before = Vec::Distance(CamPos(), drop);
  Frames(50);  // 2.5 s, still on the first anchor by the rules
  EXPECT_EQ(follow()->CamSwitcher, 0);
  EXPECT_LT(Vec::Distance(CamPos(), drop), before * 0.5f) << "heading for the drop-off view";
  Frames(100);
  EXPECT_LT(OffTheBay(parts.camera, "Trigger3", "Trigger4"), 3.f);
}

TEST_F(CameraRig, SideViewsLookAtTheBusFromTheChaseHeight) {
  for (int selection : {2, 3}) {
    Career(4);
    InGameManager::camSelection = selection;
    Frames(60);
    Transform* b = bus->transform();
    Vector3 middle = b->position() + b->up() * 1.5f;
    const Transform* cam = parts.camera->transform();
    // Mid-screen: the dashboard along the bottom of the screen does not hide the bus.
    EXPECT_LT(Vec::Angle(cam->forward(), middle - cam->position()), 3.f) << "view " << selection;
  }
}
