#include "engine/ui/GUI.h"

#include <cmath>

#include "UiFixture.h"
#include "engine/core/Behaviour.h"
#include "engine/ui/ScreenElements.h"

using namespace engine;

namespace {

// Corners of a draw-list quad on screen (bottom-left pixels): its rectangle turned
// counter-clockwise by rotationDegrees about its pivot. Written here from the draw list's
// definition, independently of the code under test.
std::vector<Vector2> Corners(const DrawQuad& q) {
  float a = q.rotationDegrees * 3.14159265f / 180.f;
  float c = std::cos(a), s = std::sin(a);
  std::vector<Vector2> out;
  for (Vector2 p : {Vector2{q.rect.x, q.rect.y + q.rect.height}, Vector2{q.rect.x + q.rect.width, q.rect.y + q.rect.height},
                    Vector2{q.rect.x + q.rect.width, q.rect.y}, Vector2{q.rect.x, q.rect.y}}) {
    Vector2 d = p - q.pivot;
    out.push_back(q.pivot + Vector2{d.x * c - d.y * s, d.x * s + d.y * c});
  }
  return out;  // top-left, top-right, bottom-right, bottom-left of the unturned rectangle
}

void ExpectPointNear(Vector2 got, Vector2 want) {
  EXPECT_NEAR(got.x, want.x, 0.01f);
  EXPECT_NEAR(got.y, want.y, 0.01f);
}

// A behaviour whose OnGUI the test fills in.
class Hud : public Behaviour {
  BUSGAME_COMPONENT(Hud)
 public:
  std::function<void()> draw;
  void OnGUI() override {
    if (draw) draw();
  }
};

class GUITest : public UiFixture {
 protected:
  Hud* hud = nullptr;
  void SetUp() override {
    UiFixture::SetUp();
    hud = GameObject::Create("hud")->AddComponent<Hud>();
  }
};

TEST_F(GUITest, DrawTextureConvertsTopLeftRectsToBottomLeft) {
  auto tex = Texture::Solid(10, 10, 255, 255, 255);
  struct Case {
    int w, h;
    Rect topLeft, want;
  } cases[] = {
      {1280, 800, {0, 0, 100, 50}, {0, 750, 100, 50}},
      {1280, 800, {10, 700, 30, 100}, {10, 0, 30, 100}},
      {1920, 1080, {1820, 20, 80, 80}, {1820, 980, 80, 80}},
  };
  for (const auto& c : cases) {
    SetScreen(c.w, c.h);
    hud->draw = [&] {
      GUI::color = {1, 1, 1, 0.25f};
      GUI::DrawTexture(c.topLeft, tex);
    };
    Frame();
    ASSERT_EQ(UiDrawList::Current().quads().size(), 1u);
    const DrawQuad& q = UiDrawList::Current().quads()[0];
    ExpectRectNear(q.rect, c.want);
    EXPECT_EQ(q.rotationDegrees, 0.f);
    EXPECT_EQ(q.color.a, 0.25f);
    EXPECT_EQ(q.texture, tex);
  }
}

TEST_F(GUITest, ScaleToFitAndCropKeepThePictureAspect) {
  auto wide = Texture::Solid(200, 100, 255, 255, 255);
  hud->draw = [&] {
    GUI::DrawTexture({0, 0, 100, 100}, wide, ScaleMode::ScaleToFit);
    GUI::DrawTexture({0, 0, 100, 100}, wide, ScaleMode::ScaleAndCrop);
  };
  Frame();
  const auto& q = UiDrawList::Current().quads();
  ASSERT_EQ(q.size(), 2u);
  ExpectRectNear(q[0].rect, {0, 800 - 75, 100, 50});
  ExpectRectNear(q[1].rect, {0, 700, 100, 100});
  ExpectRectNear(q[1].uv, {0.25f, 0, 0.5f, 1});
}

TEST_F(GUITest, ButtonClickMapsTopLeftRectToThePointer) {
  SetScreen(1920, 1080);
  int clicks = 0, frames = 0;
  // 200x80 at 40 px from the left and 100 px from the top: bottom-left y 900..980.
  hud->draw = [&] {
    ++frames;
    if (GUI::Button({40, 100, 200, 80}, "Pause")) ++clicks;
  };
  Down({140, 940});
  EXPECT_EQ(clicks, 0) << "the click lands on release";
  Up({140, 940});
  EXPECT_EQ(clicks, 1);
  Frame();
  EXPECT_EQ(clicks, 1) << "only in the frame of the click";

  // The same point measured from the top would be inside if y were not flipped.
  Tap({140, 140});
  EXPECT_EQ(clicks, 1);
  // Edges: just inside the top and bottom rows of the button.
  Tap({40, 979.5f});
  Tap({239.5f, 900.5f});
  EXPECT_EQ(clicks, 3);
  // Down inside, up outside.
  Down({140, 940});
  Up({600, 600});
  EXPECT_EQ(clicks, 3);
  EXPECT_GE(frames, 10);
}

TEST_F(GUITest, TurnedButtonIsHitWhereItIsDrawn) {
  int clicks = 0;
  // A 100x20 bar from the pivot to the right, turned a quarter clockwise: it hangs below the pivot.
  hud->draw = [&] {
    GUIMatrixScope keep;
    GUIUtility::RotateAroundPivot(90, {400, 300});
    if (GUI::Button({400, 290, 100, 20}, "")) ++clicks;
  };
  auto at = [](Vector2 topLeft) { return GUIUtility::GUIToScreenPoint(topLeft); };
  Tap(at({450, 295}));  // where the unturned bar would be
  EXPECT_EQ(clicks, 0);
  Tap(at({400, 350}));  // on the turned bar
  EXPECT_EQ(clicks, 1);
}

TEST_F(GUITest, RotateAroundPivotTurnsClockwiseOnScreenAboutThePivot) {
  auto tex = Texture::Solid(4, 4, 255, 255, 255);
  struct Case {
    float angle;
    Vector2 pivot;  // top-left pixels
    Rect rect;      // top-left pixels
    // Where the rectangle's top-left and top-right corners land, in top-left pixels.
    Vector2 topLeft, topRight;
  } cases[] = {
      // Corner on the pivot: the top edge swings from pointing right to pointing down.
      {90, {100, 100}, {100, 100, 50, 20}, {100, 100}, {100, 150}},
      // Half a turn about the rectangle's centre: corners swap.
      {180, {125, 110}, {100, 100, 50, 20}, {150, 120}, {100, 120}},
      // A quarter turn back (counter-clockwise) about a point off the rectangle.
      {-90, {0, 0}, {10, 0, 30, 10}, {0, -10}, {0, -40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    hud->draw = [&] {
      GUIMatrixScope keep;
      GUIUtility::RotateAroundPivot(c.angle, c.pivot);
      GUI::DrawTexture(c.rect, tex);
    };
    Frame();
    ASSERT_EQ(UiDrawList::Current().quads().size(), 1u);
    auto corners = Corners(UiDrawList::Current().quads()[0]);
    ExpectPointNear(corners[0], GUIUtility::GUIToScreenPoint(c.topLeft));
    ExpectPointNear(corners[1], GUIUtility::GUIToScreenPoint(c.topRight));
    EXPECT_NEAR(Mathf::DeltaAngle(UiDrawList::Current().quads()[0].rotationDegrees, -c.angle), 0.f, 1e-3f);
  }
}

TEST_F(GUITest, PopMatrixRestoresAndTheNextPassStartsClean) {
  auto tex = Texture::Solid(4, 4, 255, 255, 255);
  hud->draw = [&] {
    GUI::PushMatrix();
    GUIUtility::RotateAroundPivot(30, {10, 10});
    GUI::color = Color::red();
    GUI::DrawTexture({0, 0, 10, 10}, tex);
    GUI::PopMatrix();
    GUI::DrawTexture({0, 0, 10, 10}, tex);
    // Left turned on purpose: the next frame must not inherit it.
    GUIUtility::RotateAroundPivot(45, {0, 0});
  };
  Frame();
  Frame();
  const auto& q = UiDrawList::Current().quads();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_NEAR(q[0].rotationDegrees, -30.f, 1e-3f);
  EXPECT_EQ(q[0].color, Color::red());
  EXPECT_EQ(q[1].rotationDegrees, 0.f);
  EXPECT_EQ(q[1].color, Color::white());
  ExpectRectNear(q[1].rect, {0, 790, 10, 10});
}

TEST_F(GUITest, ImmediateQuadsComeAfterTheRetainedLayersInCallOrder) {
  auto a = Texture::Solid(1, 1, 0, 0, 0), b = Texture::Solid(1, 1, 0, 0, 0);
  GameObject* pic = GameObject::Create("pic");
  auto* p = pic->AddComponent<ScreenPicture>();
  p->texture = Texture::Solid(2, 2, 1, 2, 3);
  p->pixelInset = {0, 0, 5, 5};
  hud->draw = [&] {
    GUI::DrawTexture({0, 0, 1, 1}, a);
    GUI::DrawTexture({0, 0, 1, 1}, b);
  };
  Frame();
  const auto& q = UiDrawList::Current().quads();
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(q[0].texture, p->texture);
  EXPECT_EQ(q[1].texture, a);
  EXPECT_EQ(q[2].texture, b);
}

TEST_F(GUITest, WithoutDrawingTheControlsStillRunAndNothingIsMade) {
  // Headless play: the pass and its buttons work as ever, no quad or text picture is made.
  GameObject* pic = GameObject::Create("pic");
  auto* p = pic->AddComponent<ScreenPicture>();
  p->texture = Texture::Solid(2, 2, 1, 2, 3);
  p->pixelInset = {0, 0, 5, 5};
  auto tex = Texture::Solid(4, 4, 255, 255, 255);
  int clicks = 0, frames = 0;
  hud->draw = [&] {
    ++frames;
    GUI::DrawTexture({0, 0, 10, 10}, tex);
    GUI::Label({0, 20, 100, 20}, "Score 10");
    GUI::Box({0, 50, 100, 20}, "Box");
    if (GUI::Button({40, 100, 200, 80}, "Pause")) ++clicks;
    if (GUI::Button({300, 100, 80, 80}, tex)) clicks += 10;
  };
  GUI::drawQuads = false;
  Tap({140, 660});  // bottom-left pixels of the two buttons' middles
  Tap({340, 660});
  Frame();
  const size_t madeWithout = UiDrawList::Current().quads().size();
  GUI::drawQuads = true;
  Frame();
  EXPECT_EQ(madeWithout, 0u);
  EXPECT_EQ(clicks, 11) << "both buttons take their click";
  EXPECT_EQ(frames, 6);
  EXPECT_EQ(UiDrawList::Current().quads().size(), 8u) << "picture, texture, label, box and button with their texts, picture button";
}

}  // namespace
