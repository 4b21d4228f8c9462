/*
 * Checks screen-space pictures and texts from layout through pointer presses to drawing. An
 * element's rectangle comes from its transform position, taken as a fraction of the screen, plus a
 * pixel offset with y counted upwards; the press rule and the draw list are both tested against
 * that rectangle. Press tests feed the pointer, begin an input frame and then query, in that
 * order, while drawing tests run a whole frame and read the shared draw list. Tests that set no
 * screen size count on 1280x800.
 */
#include "engine/ui/ScreenElements.h"

#include "UiFixture.h"
#include "engine/ui/Font.h"

using namespace engine;

namespace {

class ScreenElementsTest : public UiFixture {
 protected:
  // Only x and y of pos place the picture; z is its depth in the drawing order. The inset is in
  // pixels, so pos {0.5, 0.5} with inset {-40, -40, 80, 80} centres an 80 pixel square.
  ScreenPicture* MakePicture(const std::string& name, Vector3 pos, Rect inset) {
    GameObject* o = GameObject::Create(name);
    o->transform()->set_position(pos);
    auto* p = o->AddComponent<ScreenPicture>();
    p->texture = Texture::Solid(4, 4, 255, 255, 255);
    p->pixelInset = inset;
    return p;
  }
};

struct LayoutCase {
  int screenW, screenH;
  float authoredW, authoredH;
  Rect want;
};

// The expected sizes follow from a 1280x800 design screen. At 1920x1080 the ratios are 1.5 across
// and 1.35 up, so 80x80 becomes 120x108 and does not stay square.
TEST_F(ScreenElementsTest, DesignLayoutScalesEachAxisByItsOwnRatio) {
  const LayoutCase cases[] = {
      {1280, 800, 80, 80, {0, 0, 80, 80}},
      {1280, 800, 600, 24, {0, 0, 600, 24}},
      {1920, 1080, 80, 80, {0, 0, 120, 108}},
      {1920, 1080, 300, 90, {0, 0, 450, 121.5f}},
      {640, 400, 800, 500, {0, 0, 400, 250}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.screenW) + "x" + std::to_string(c.screenH));
    SetScreen(c.screenW, c.screenH);
    // The inset starts away from the origin so that the expected zeros prove Apply replaces the
    // old offset as well as the size.
    ScreenPicture* p = MakePicture("p", {0, 0, 0}, {5, 7, 1, 1});
    DesignLayout::Apply(*p, c.authoredW, c.authoredH);
    ExpectRectNear(p->pixelInset, c.want);
  }
}

TEST_F(ScreenElementsTest, DesignLayoutWithoutSizesUsesThePictureSize) {
  SetScreen(1920, 1080);
  ScreenPicture* p = MakePicture("p", {0, 0, 0}, {});
  // A picture that is not square shows which side gets which ratio: 64 * 1.5 = 96 and 32 * 1.35 =
  // 43.2.
  p->texture = Texture::Solid(64, 32, 0, 0, 0);
  DesignLayout::Apply(*p);
  ExpectRectNear(p->pixelInset, {0, 0, 96, 43.2f});
}

TEST_F(ScreenElementsTest, ScreenRectIsNormalizedPositionPlusInset) {
  struct Case {
    int w, h;
    Vector3 pos;
    Rect inset;
    Rect want;
  } cases[] = {
      {1280, 800, {0, 0, 0}, {0, 0, 80, 80}, {0, 0, 80, 80}},
      {1280, 800, {0.5f, 0.5f, 0}, {-40, -40, 80, 80}, {600, 360, 80, 80}},
      {1920, 1080, {1, 1, 3}, {-100, -90, 100, 90}, {1820, 990, 100, 90}},
      {1920, 1080, {0.25f, 0.1f, 0}, {10, 20, 30, 40}, {490, 128, 30, 40}},
  };
  // For the last case x is 0.25 * 1920 + 10 = 490 and y is 0.1 * 1080 + 20 = 128. The z of 3 in
  // the third case must leave the rectangle unchanged.
  for (const auto& c : cases) {
    SetScreen(c.w, c.h);
    ScreenPicture* p = MakePicture("p", c.pos, c.inset);
    Rect r;
    ASSERT_TRUE(p->GetScreenRect(r));
    ExpectRectNear(r, c.want);
  }
}

TEST_F(ScreenElementsTest, PressRuleTakesOnlyAFreshDownInsideAnActiveElement) {
  ScreenPicture* pause = MakePicture("pauseButton", {1, 1, 0}, {-90, -90, 80, 80});  // (1190, 710) .. (1270, 790)
  const Vector2 inside{1230, 750}, outside{1000, 750};

  // Not pressed before anything happens.
  Frame();
  EXPECT_FALSE(ScreenButtonPressed(*pause));

  // Down inside this frame: pressed, but only in that frame.
  Input::FeedPointer(true, inside);
  Input::BeginFrame();
  EXPECT_TRUE(ScreenButtonPressed(*pause));
  Input::BeginFrame();
  EXPECT_FALSE(ScreenButtonPressed(*pause)) << "held from an earlier frame";
  Input::FeedPointer(false, inside);
  Input::BeginFrame();
  EXPECT_FALSE(ScreenButtonPressed(*pause)) << "release";

  // Down outside.
  Input::FeedPointer(true, outside);
  Input::BeginFrame();
  EXPECT_FALSE(ScreenButtonPressed(*pause));
  Input::FeedPointer(false, outside);
  Input::BeginFrame();

  // Down inside while the object (through its parent) is inactive.
  GameObject* hud = GameObject::Create("hud");
  pause->transform()->SetParent(hud->transform());
  hud->SetActive(false);
  Input::FeedPointer(true, inside);
  Input::BeginFrame();
  EXPECT_FALSE(ScreenButtonPressed(*pause));
  // The release is needed before the next check: without it the pointer would still be held, and
  // the later down would not count as fresh.
  Input::FeedPointer(false, inside);
  Input::BeginFrame();

  // Active again: the same fresh down presses it.
  hud->SetActive(true);
  Input::FeedPointer(true, inside);
  Input::BeginFrame();
  EXPECT_TRUE(ScreenButtonPressed(*pause));
}

TEST_F(ScreenElementsTest, AShieldedPageHoldsPressesWhileItIsShown) {
  ScreenPicture* b = MakePicture("b", {0, 0, 0}, {100, 100, 50, 50});
  // The page is not a parent of the button, so the shield has to work across unrelated objects.
  GameObject* page = GameObject::Create("page");
  page->AddComponent<ScreenButtonShield>();
  // Reads the answer while the pointer is down, then releases it, so every call starts with a
  // fresh down.
  auto press = [&] {
    Input::FeedPointer(true, {120, 120});
    Input::BeginFrame();
    bool pressed = ScreenButtonPressed(*b);
    Input::FeedPointer(false, {120, 120});
    Input::BeginFrame();
    return pressed;
  };
  EXPECT_FALSE(press());
  page->SetActive(false);
  EXPECT_TRUE(press());
  page->SetActive(true);
  EXPECT_FALSE(press());
  GameObject::Destroy(page);
  Frame();
  EXPECT_TRUE(press());
}

TEST_F(ScreenElementsTest, PressRuleEdgesOfTheRect) {
  ScreenPicture* b = MakePicture("b", {0, 0, 0}, {100, 100, 50, 50});
  // The low edges belong to the rectangle and the high edges do not: with 100 + 50 = 150, a press
  // at 149.5 hits and one at 150 misses.
  struct Case {
    Vector2 at;
    bool pressed;
  } cases[] = {{{100, 100}, true}, {{149.5f, 149.5f}, true}, {{150, 120}, false}, {{99.5f, 120}, false}, {{120, 150}, false}};
  for (const auto& c : cases) {
    Input::FeedPointer(true, c.at);
    Input::BeginFrame();
    EXPECT_EQ(ScreenButtonPressed(*b), c.pressed) << c.at.x << "," << c.at.y;
    Input::FeedPointer(false, c.at);
    Input::BeginFrame();
  }
}

TEST_F(ScreenElementsTest, PicturesDrawByDepthAndOnlyWhileActiveAndEnabled) {
  ScreenPicture* back = MakePicture("back", {0, 0, 1}, {0, 0, 10, 10});
  // Created before the middle picture but deeper, so creation order alone would give the wrong
  // sequence. The hidden and disabled pictures have depths 3 and 4, between the drawn ones.
  ScreenPicture* front = MakePicture("front", {0, 0, 5}, {20, 0, 10, 10});
  ScreenPicture* middle = MakePicture("middle", {0, 0, 2}, {40, 0, 10, 10});
  ScreenPicture* hidden = MakePicture("hidden", {0, 0, 3}, {60, 0, 10, 10});
  ScreenPicture* disabled = MakePicture("disabled", {0, 0, 4}, {80, 0, 10, 10});
  hidden->gameObject()->SetActive(false);
  disabled->set_enabled(false);
  front->color = {1, 0, 0, 0.5f};
  Frame();
  const auto& q = UiDrawList::Current().quads();
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(q[0].rect, back->ScreenRect());
  EXPECT_EQ(q[1].rect, middle->ScreenRect());
  EXPECT_EQ(q[2].rect, front->ScreenRect());
  EXPECT_EQ(q[2].color, Color(1, 0, 0, 0.5f));
  EXPECT_EQ(q[2].texture, front->texture);

  // The list is rebuilt every frame, not appended to.
  middle->gameObject()->SetActive(false);
  Frame();
  EXPECT_EQ(UiDrawList::Current().quads().size(), 2u);
}

TEST_F(ScreenElementsTest, ScreenTextSitsOnItsAnchorAndDrawsWithPictures) {
  // Without a font the measured size is zero and no text quad is made, so the checks below would
  // have nothing to compare.
  if (!Font::Available()) GTEST_SKIP() << "no font on this machine";
  GameObject* o = GameObject::Create("score");
  o->transform()->set_position({0.5f, 1.f, 2.f});
  auto* t = o->AddComponent<ScreenText>();
  t->text = "Score 120";
  t->fontSize = 30;
  t->anchor = TextAnchor::UpperCenter;
  t->pixelOffset = {0, -10};
  t->color = Color(1, 1, 0, 1);
  Vector2 size = Font::Measure(t->text, 30);
  Rect r;
  ASSERT_TRUE(t->GetScreenRect(r));
  // The anchor point is x = 0.5 * 1280 = 640 and y = 800 - 10 = 790. UpperCenter puts the middle
  // of the text's top edge there, hence half the width to the left and the full height down.
  ExpectRectNear(r, {640 - size.x / 2, 790 - size.y, size.x, size.y});

  // Depths 3 and 1 surround the text's 2, so the text must come out as the second quad, sorted
  // together with the pictures.
  MakePicture("above", {0, 0, 3}, {0, 0, 5, 5});
  MakePicture("below", {0, 0, 1}, {0, 0, 5, 5});
  Frame();
  const auto& q = UiDrawList::Current().quads();
  ASSERT_EQ(q.size(), 3u);
  ASSERT_TRUE(q[1].texture);
  EXPECT_EQ(q[1].color, Color(1, 1, 0, 1));
  // The drawn position may differ from the computed one by up to a pixel, but the width must equal
  // the measured width exactly.
  EXPECT_NEAR(q[1].rect.x, r.x, 1.f);
  EXPECT_NEAR(q[1].rect.y, r.y, 1.f);
  EXPECT_EQ(q[1].rect.width, size.x);
}

}  // namespace
