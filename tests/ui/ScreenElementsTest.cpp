#include "engine/ui/ScreenElements.h"

#include "UiFixture.h"
#include "engine/ui/Font.h"

#include <cmath>

#include "engine/render/UiDrawList.h"

using namespace engine;

namespace {

class ScreenElementsTest : public UiFixture {
 protected:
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
    ScreenPicture* p = MakePicture("p", {0, 0, 0}, {5, 7, 1, 1});
    DesignLayout::Apply(*p, c.authoredW, c.authoredH);
    ExpectRectNear(p->pixelInset, c.want);
  }
}

TEST_F(ScreenElementsTest, DesignLayoutWithoutSizesUsesThePictureSize) {
  SetScreen(1920, 1080);
  ScreenPicture* p = MakePicture("p", {0, 0, 0}, {});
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
  GameObject* page = GameObject::Create("page");
  page->AddComponent<ScreenButtonShield>();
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
  ExpectRectNear(r, {640 - size.x / 2, 790 - size.y, size.x, size.y});

  MakePicture("above", {0, 0, 3}, {0, 0, 5, 5});
  MakePicture("below", {0, 0, 1}, {0, 0, 5, 5});
  Frame();
  const auto& q = UiDrawList::Current().quads();
  ASSERT_EQ(q.size(), 3u);
  ASSERT_TRUE(q[1].texture);
  EXPECT_EQ(q[1].color, Color(1, 1, 0, 1));
  EXPECT_NEAR(q[1].rect.x, r.x, 1.f);
  EXPECT_NEAR(q[1].rect.y, r.y, 1.f);
  EXPECT_EQ(q[1].rect.width, size.x);
}

}  // namespace

namespace {

bool Inside(const Rect& inner, const Rect& outer, float slack = 0.5f) {
  return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
         inner.x + inner.width <= outer.x + outer.width + slack &&
         inner.y + inner.height <= outer.y + outer.height + slack;
}

struct Shape {
  int w, h;
};
constexpr Shape kShapes[] = {{1280, 800}, {1920, 1080}, {2400, 1080}, {1024, 768}, {800, 1280}};

}  // namespace

TEST_F(ScreenElementsTest, DesignSizedPicturesKeepTheRuleWhenTheScreenChangesShape) {
  // A frame and the bar inside it, placed and sized on the design screen while the window still has
  // its first size; then the screen takes its real shape (the switch to full screen).
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    SetScreen(1280, 800);
    ScreenPicture* frame = MakePicture("frame", {0.65f, 0.8f, 4}, {});
    ScreenPicture* bar = MakePicture("bar", {0.699f, 0.815f, 8}, {});
    DesignLayout::Apply(*frame, 240, 50);
    DesignLayout::Apply(*bar, 48, 26);
    SetScreen(s.w, s.h);
    float sx = static_cast<float>(s.w) / 1280.f, sy = static_cast<float>(s.h) / 800.f;
    ExpectRectNear(frame->ScreenRect(), {0.65f * static_cast<float>(s.w), 0.8f * static_cast<float>(s.h), 240 * sx, 50 * sy}, 0.05f);
    EXPECT_TRUE(Inside(bar->ScreenRect(), frame->ScreenRect()));
    // A point of the art lands where the rule puts it.
    Vector2 p = frame->DesignPointOnScreen({120, 25});
    EXPECT_NEAR(p.x, frame->ScreenRect().x + 120 * sx, 0.05f);
    EXPECT_NEAR(p.y, frame->ScreenRect().y + 25 * sy, 0.05f);
    GameObject::Destroy(frame->gameObject(), 0.f);
    GameObject::Destroy(bar->gameObject(), 0.f);
    Frame();
  }
}

TEST_F(ScreenElementsTest, PlainPixelPicturesStayInPixels) {
  ScreenPicture* p = MakePicture("p", {0.5f, 0.5f, 0}, {-10, -10, 20, 20});
  SetScreen(2400, 1080);
  ExpectRectNear(p->ScreenRect(), {1190, 530, 20, 20});
}

TEST_F(ScreenElementsTest, BoxedTextStaysInItsWindowAtEveryShape) {
  for (const Shape& s : kShapes) {
    for (const char* text : {"08:19", "00:05", "123:45"}) {
      SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " " + text);
      SetScreen(1280, 800);
      ScreenPicture* dash = MakePicture("dash", {0.325f, 0.f, 5}, {});
      DesignLayout::Apply(*dash, 448, 160);
      GameObject* o = GameObject::Create("timer");
      o->transform()->set_position({0.607f, 0.065f, 8});
      auto* t = o->AddComponent<ScreenText>();
      t->text = text;
      t->fontSize = 1280 / 46;
      t->bold = true;
      t->box = dash;
      t->boxArea = {348, 16, 96, 44};
      t->anchor = TextAnchor::MiddleCenter;
      SetScreen(s.w, s.h);
      float sx = static_cast<float>(s.w) / 1280.f, sy = static_cast<float>(s.h) / 800.f;
      Rect window{dash->ScreenRect().x + 348 * sx, 16 * sy, 96 * sx, 44 * sy};
      Rect r = t->ScreenRect();
      EXPECT_TRUE(Inside(r, window)) << r.x << "," << r.y << " " << r.width << "x" << r.height;
      // Centred in the window, and as large as the window lets it be: half its height, or, for a
      // text the width holds back, most of its width.
      EXPECT_NEAR(r.x + r.width / 2, window.x + window.width / 2, 1.f);
      EXPECT_NEAR(r.y + r.height / 2, window.y + window.height / 2, 1.f);
      EXPECT_TRUE(r.height >= window.height * 0.5f || r.width >= window.width * 0.75f)
          << r.width << "x" << r.height << " in " << window.width << "x" << window.height;
      GameObject::Destroy(o, 0.f);
      GameObject::Destroy(dash->gameObject(), 0.f);
      Frame();
    }
  }
}

TEST_F(ScreenElementsTest, BoxedTextIsDrawnWhereItsRectSays) {
  SetScreen(1280, 800);
  ScreenPicture* button = MakePicture("button", {0.3f, 0.27f, 11}, {});
  DesignLayout::Apply(*button, 200, 80);
  auto* t = GameObject::Create("label")->AddComponent<ScreenText>();
  t->transform()->set_position({0, 0, 12});
  t->text = "PLAY AGAIN";
  t->box = button;
  t->anchor = TextAnchor::MiddleCenter;
  SetScreen(2400, 1080);
  Frame();
  Rect want = t->ScreenRect();
  bool found = false;
  for (const DrawQuad& q : UiDrawList::Current().quads())
    if (q.texture && std::fabs(q.rect.width - want.width) < 2 && std::fabs(q.rect.x - want.x) < 1.5f &&
        std::fabs(q.rect.y - want.y) < 1.5f)
      found = true;
  EXPECT_TRUE(found);
  EXPECT_TRUE(Inside(want, button->ScreenRect()));
}
