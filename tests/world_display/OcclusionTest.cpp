// What stands wholly behind the buildings' walls is left out of the frame: the picture must be the
// same pixel for pixel with that on and off, from street level along the town's roads, from above
// the roofs and from the level's own chase camera, while a good share of the town is left out. An
// occluder made bigger than its building must show in the picture: the comparison sees it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/render/Occluders.h"
#include "tests/support/LevelPictures.h"

using namespace engine;

namespace {

struct Pose {
  Vector3 position;
  Vector3 target;
};

class HiddenTown : public ::testing::Test, protected testsupport::LevelPictures {
 protected:
  void SetUp() override { ASSERT_TRUE(OpenLevelWindow("occlusion", 1280, 800)) << "no display"; }
  void TearDown() override { CloseLevelWindow(); }

  void Start(int level = 1) {
    PlayerPrefs::SetInt("FreeRide", 0);
    PlayerPrefs::SetInt("SelectLevel", level);
    PlayerPrefs::SetInt("RandomTheme", 1);  // a clear day, with the sun's shadows
    LoadLevels();
    Frames(12);
    parts.follow->set_enabled(false);
  }
  // Camera poses along the town's roads: at a driver's and a chase camera's height looking down
  // the road, and from over the roofs.
  std::vector<Pose> StreetPoses() const {
    std::vector<Pose> poses;
    const auto& roads = Data()->town.roads;
    for (size_t r = 0; r < roads.size(); r += std::max<size_t>(1, roads.size() / 10)) {
      const auto& pts = roads[r].points;
      if (pts.size() < 2) continue;
      const Vector3 a = pts[0], b = pts[1];
      const Vector3 along = glm::normalize(b - a);
      const Vector3 from = a + (b - a) * 0.3f;
      for (float h : {1.6f, 4.5f, 7.f, 14.f})
        poses.push_back({from + Vector3(0.f, h, 0.f), from + along * 60.f + Vector3(0.f, h * 0.5f, 0.f)});
    }
    return poses;
  }
  // The picture from `pose` with occlusion on (left out: how many pieces) and off.
  void Both(const Pose& pose, std::vector<uint8_t>& on, std::vector<uint8_t>& off, int& leftOut) {
    parts.camera->transform()->set_position(pose.position);
    parts.camera->transform()->LookAt(pose.target);
    renderer->occlusionCulling = true;
    renderer->RenderFrame();
    leftOut = renderer->stats().occluded;
    ASSERT_TRUE(Read());
    on = pixels;
    renderer->occlusionCulling = false;
    renderer->RenderFrame();
    ASSERT_EQ(renderer->stats().occluded, 0);
    ASSERT_TRUE(Read());
    off = pixels;
    renderer->occlusionCulling = true;
  }
  static long Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return -1;
    long n = 0;
    for (size_t i = 0; i + 3 < a.size(); i += 4)
      if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++n;
    return n;
  }
};

}  // namespace

TEST_F(HiddenTown, TheStreetLooksTheSameWithWhatTheBuildingsHideLeftOut) {
  // Level 1 and level 30 (their own props, figures and signals), then level 1 in a wide window.
  struct Run {
    int level, width, height;
  };
  for (const Run& run : {Run{1, 1280, 800}, Run{30, 1280, 800}, Run{1, 2400, 1080}}) {
    SCOPED_TRACE("level " + std::to_string(run.level) + " at " + std::to_string(run.width));
    if (run.width != width && width > 0) {
      TearDown();
      ASSERT_TRUE(OpenLevelWindow("occlusion", run.width, run.height)) << "no display";
    }
    Start(run.level);
    std::vector<Pose> poses = StreetPoses();
    ASSERT_GE(poses.size(), 12u);
    // The level's own view at its start, as the chase camera had it.
    poses.insert(poses.begin(), {parts.camera->transform()->position(),
                                 parts.camera->transform()->position() + parts.camera->transform()->forward() * 20.f});
    // The pick-up as its first camera anchor sees it: the bay, the shelter and the waiting children.
    if (GameObject* anchor = GameObject::Find("CamLocation1"))
      poses.push_back({anchor->transform()->position(), anchor->transform()->position() + anchor->transform()->forward() * 20.f});
    std::vector<uint8_t> on, off;
    long leftOut = 0;
    int withSome = 0;
    for (size_t i = 0; i < poses.size(); ++i) {
      SCOPED_TRACE("pose " + std::to_string(i));
      int n = 0;
      Both(poses[i], on, off, n);
      leftOut += n;
      if (n > 0) ++withSome;
      EXPECT_EQ(Differing(on, off), 0) << n << " pieces left out";
      if (i == 1 && run.level == 1 && run.width == 1280)
        renderer->SaveScreenshot(std::string(BUSGAME_BINARY_DIR) + "/occlusion_street.png");
    }
    std::printf("level %d at %dx%d: %zu poses, %d with pieces left out, %ld in all\n", run.level, width, height,
                poses.size(), withSome, leftOut);
    EXPECT_GE(withSome, static_cast<int>(poses.size() / 3)) << "hardly anything was left out";
    EXPECT_GT(leftOut, 300);
  }
}

// The same comparison sees an occluder that is too big: wider than its building (what stands beside
// it goes) or taller (what shows over its roof goes).
TEST_F(HiddenTown, AnOccluderBiggerThanItsBuildingChangesThePicture) {
  Start();
  GameObject* town = GameObject::Find("Town");
  ASSERT_NE(town, nullptr);
  auto* occluders = town->GetComponent<Occluders>();
  ASSERT_NE(occluders, nullptr);
  ASSERT_GT(occluders->boxes.size(), 20u);
  const std::vector<OccluderBox> right = occluders->boxes;
  struct Fault {
    const char* what;
    Vector3 grow;  // added to the half size; the bottom stays on the ground
  };
  for (const Fault& f : {Fault{"wider", {2.5f, 0.f, 2.5f}}, Fault{"taller", {0.f, 4.f, 0.f}}}) {
    SCOPED_TRACE(f.what);
    occluders->boxes = right;
    for (OccluderBox& b : occluders->boxes) {
      b.half += f.grow;
      b.centre.y += f.grow.y;
    }
    long differing = 0;
    std::vector<uint8_t> on, off;
    for (const Pose& p : StreetPoses()) {
      int n = 0;
      Both(p, on, off, n);
      differing += Differing(on, off);
    }
    EXPECT_GT(differing, 100) << "a wrong occluder went unseen";
  }
  occluders->boxes = right;
}
