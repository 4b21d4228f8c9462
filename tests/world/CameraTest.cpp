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
  SetPref("SelectBus", 7);
  Career(2);
  InGameManager::camSelection = 0;
  Frames(120);
  Transform* b = bus->transform();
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
