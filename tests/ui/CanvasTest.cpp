/*
 * Builds small trees of canvases, rectangles, images and buttons, then checks where they land on
 * screen, what they draw and which of them takes a click. The fixture's helpers set the screen
 * size, feed pointer events and run frames; the results are read back from screen rectangles,
 * listener counters and the quads in UiDrawList::Current(). Expected numbers rest on a 1280 x 800
 * design, so at that size one canvas unit is one pixel and (640, 400) is the centre. Rectangles
 * are x, y, width, height with y growing upwards. Objects made later under the same parent lie on
 * top, in drawing and in clicking alike.
 */
#include "engine/ui/Canvas.h"
#include "engine/ui/ScreenElements.h"

#include "UiFixture.h"

using namespace engine;

namespace {

class CanvasTest : public UiFixture {
 protected:
  // The canvas object carries a UiRect of its own, so children can be anchored against it.
  GameObject* MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
    GameObject* o = GameObject::Create(name);
    o->AddComponent<Canvas>()->sortingOrder = sortingOrder;
    o->AddComponent<UiRect>();
    return o;
  }
  // The size is added to the span between the anchors. With equal anchors it is therefore the
  // plain size, while anchors {0,0} to {1,1} with size {0,0} fill the parent.
  static UiRect* Child(GameObject* parent, const std::string& name, Vector2 aMin, Vector2 aMax, Vector2 pos,
                       Vector2 size, Vector2 pivot = {0.5f, 0.5f}) {
    GameObject* o = GameObject::Create(name, parent->transform());
    auto* r = o->AddComponent<UiRect>();
    r->anchorMin = aMin;
    r->anchorMax = aMax;
    r->anchoredPosition = pos;
    r->sizeDelta = size;
    r->pivot = pivot;
    return r;
  }
  // Makes a centre-anchored button with an image on the same object, which shows the button's
  // tint. The listener keeps the clicks pointer, so the counter must live as long as the button
  // can still be clicked.
  static UiButton* MakeButton(GameObject* parent, const std::string& name, Vector2 pos, Vector2 size, int* clicks) {
    UiRect* r = Child(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
    r->gameObject()->AddComponent<UiImage>();
    auto* b = r->gameObject()->AddComponent<UiButton>();
    b->AddListener([clicks] { ++*clicks; });
    return b;
  }
};

// The two ratios to the design size are blended as powers: (w / 1280)^(1 - match) * (h /
// 800)^match. For 1920 x 1080 they are 1.5 and 1.35, so match 0 gives 1.5, match 1 gives 1.35 and
// 0.5 gives the root of their product, about 1.423.
TEST_F(CanvasTest, ScaleFactorMatchesWidthAndHeightHalfAndHalf) {
  GameObject* c = MakeCanvas();
  Canvas* canvas = c->GetComponent<Canvas>();
  struct Case {
    int w, h;
    float match, want;
  } cases[] = {
      {1280, 800, 0.5f, 1.f},     {2560, 1600, 0.5f, 2.f},   {1920, 1080, 0.5f, std::sqrt(1.5f * 1.35f)},
      {2560, 800, 0.5f, std::sqrt(2.f)}, {1920, 1080, 0.f, 1.5f}, {1920, 1080, 1.f, 1.35f},
  };
  for (const auto& k : cases) {
    SetScreen(k.w, k.h);
    canvas->matchWidthOrHeight = k.match;
    EXPECT_NEAR(canvas->scaleFactor(), k.want, 1e-4f) << k.w << "x" << k.h << " m=" << k.match;
  }
  // The screen is still 1920 x 1080 from the last case, so a result of 1 shows that the size is
  // ignored once scaling is off.
  canvas->scaleWithScreenSize = false;
  EXPECT_EQ(canvas->scaleFactor(), 1.f);
}

// A fitted canvas takes the smaller of the two ratios. 2400 x 1080 gives 1.875 and 1.35, so 1.35;
// 800 x 1280 gives 0.625 and 1.6, so 0.625.
TEST_F(CanvasTest, AFittedCanvasKeepsTheWholeDesignScreenOnAnyShape) {
  GameObject* c = MakeCanvas();
  Canvas* canvas = c->GetComponent<Canvas>();
  canvas->fitWhole = true;
  canvas->matchWidthOrHeight = 0.5f;  // not used while fitted
  struct Case {
    int w, h;
    float want;
  } cases[] = {
      {1280, 800, 1.f}, {2400, 1080, 1.35f}, {1920, 1080, 1.35f}, {1024, 768, 0.8f}, {2560, 1600, 2.f}, {800, 1280, 0.625f},
  };
  for (const auto& k : cases) {
    SetScreen(k.w, k.h);
    EXPECT_NEAR(canvas->scaleFactor(), k.want, 1e-4f) << k.w << "x" << k.h;
    // The 1280 x 800 design, scaled, lies inside the screen and touches two of its sides.
    EXPECT_LE(1280.f * canvas->scaleFactor(), k.w + 1e-3f);
    EXPECT_LE(800.f * canvas->scaleFactor(), k.h + 1e-3f);
    EXPECT_TRUE(std::abs(1280.f * canvas->scaleFactor() - k.w) < 1e-2f ||
                std::abs(800.f * canvas->scaleFactor() - k.h) < 1e-2f);
  }
}

TEST_F(CanvasTest, AnchorsPinAndStretchAtTwoScreenSizes) {
  GameObject* c = MakeCanvas();
  // A pinned top-right button 100x50, 20 units in from the corner.
  UiRect* corner = Child(c, "corner", {1, 1}, {1, 1}, {-20, -20}, {100, 50}, {1, 1});
  // A panel stretched across the screen with margins (left 10, bottom 20, right 30, top 40).
  UiRect* panel = Child(c, "panel", {0, 0}, {1, 1}, {0, 0}, {0, 0});
  panel->SetStretch(10, 20, 30, 40);
  // A bar along the bottom of the panel: stretched in x, 40 units tall, pivot at its bottom.
  UiRect* bar = Child(panel->gameObject(), "bar", {0, 0}, {1, 0}, {0, 5}, {-20, 40}, {0.5f, 0});
  // Centred 200x100 box offset right and down.
  UiRect* centred = Child(c, "centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {50, -30}, {200, 100});

  struct Case {
    int w, h;
    Rect corner, panel, bar, centred;
  };
  // About 1.423. Offsets, margins and sizes are multiplied by it, while anchor points stay at
  // fractions of the real screen.
  float s = std::sqrt(1.5f * 1.35f);  // 1920x1080
  // At scale 1 the panel is 1280 - 10 - 30 = 1240 wide and 800 - 20 - 40 = 740 tall. The bar's -20
  // makes it 20 narrower than the panel, 1220, and its centred pivot leaves 10 on each side: x =
  // 10 + 10 = 20, y = 20 + 5 = 25. The centred box starts at 640 + 50 - 100 = 590 and 400 - 30 -
  // 50 = 320.
  Case cases[] = {
      {1280, 800, {1160, 730, 100, 50}, {10, 20, 1240, 740}, {20, 25, 1220, 40}, {590, 320, 200, 100}},
      {1920, 1080,
       {1920 - 20 * s - 100 * s, 1080 - 20 * s - 50 * s, 100 * s, 50 * s},
       {10 * s, 20 * s, 1920 - 40 * s, 1080 - 60 * s},
       {20 * s, 20 * s + 5 * s, 1920 - 40 * s - 20 * s, 40 * s},
       {960 + 50 * s - 100 * s, 540 - 30 * s - 50 * s, 200 * s, 100 * s}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.w) + "x" + std::to_string(k.h));
    SetScreen(k.w, k.h);
    Rect r;
    ASSERT_TRUE(corner->GetScreenRect(r));
    ExpectRectNear(r, k.corner);
    ExpectRectNear(panel->ComputeScreenRect(), k.panel);
    ExpectRectNear(bar->ComputeScreenRect(), k.bar);
    ExpectRectNear(centred->ComputeScreenRect(), k.centred);
    // The image and button on an object report the same rectangle as its UiRect.
    ASSERT_TRUE(c->GetComponent<Canvas>()->GetScreenRect(r));
    // The canvas itself reports the whole screen in pixels, whatever its scale.
    ExpectRectNear(r, {0, 0, static_cast<float>(k.w), static_cast<float>(k.h)});
  }
}

TEST_F(CanvasTest, TopMostButtonTakesTheClick) {
  GameObject* c = MakeCanvas();
  int under = 0, over = 0;
  UiButton* a = MakeButton(c, "under", {0, 0}, {200, 100}, &under);
  MakeButton(c, "over", {50, 0}, {200, 100}, &over);  // later sibling: on top, overlapping a's right half
  // A label inside the lower button hands its click to the button.
  UiRect* lbl = Child(a->gameObject(), "label", {0, 0}, {1, 1}, {0, 0}, {0, 0});
  lbl->gameObject()->AddComponent<UiText>()->text = "Play";

  // In x, "under" spans 540 to 740 and "over" 590 to 790. The taps at 760, 660 and 560 thus hit
  // only the upper button, both, and only the lower one.
  Tap({640 + 120, 400});  // only "over"
  EXPECT_EQ(over, 1);
  EXPECT_EQ(under, 0);
  Tap({640 + 20, 400});  // both: "over" is on top
  EXPECT_EQ(over, 2);
  EXPECT_EQ(under, 0);
  Tap({640 - 80, 400});  // only "under" (through its label)
  EXPECT_EQ(under, 1);
  Tap({100, 100});  // nothing there
  EXPECT_EQ(over + under, 3);
}

// The popup is created first, so creation order alone would put the menu on top; sorting order 10
// against 0 has to win.
TEST_F(CanvasTest, HigherSortingOrderCanvasIsOnTopEvenWhenMadeFirst) {
  int top = 0, bottom = 0;
  GameObject* popup = MakeCanvas("popup", 10);
  GameObject* menu = MakeCanvas("menu", 0);
  MakeButton(popup, "ok", {0, 0}, {100, 100}, &top);
  MakeButton(menu, "play", {0, 0}, {100, 100}, &bottom);
  Tap({640, 400});
  EXPECT_EQ(top, 1);
  EXPECT_EQ(bottom, 0);
  // A dimming panel image (no button) on top blocks what is under it.
  UiRect* dim = Child(popup, "dim", {0, 0}, {1, 1}, {0, 0}, {0, 0});
  // Added after "ok" under the same parent, so it covers that button as well as the menu. That is
  // why the next tap leaves the sum at 1.
  dim->gameObject()->AddComponent<UiImage>()->color = {0, 0, 0, 0.5f};
  Tap({640, 400});
  EXPECT_EQ(top + bottom, 1);
  // Draw order agrees: the menu's quad comes before the popup's.
  Frame();
  const auto& q = UiDrawList::Current().quads();
  // One quad each for "play", "ok" and the dimming panel. The panel is recognised by its
  // half-transparent black, which must come last.
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(q.back().color, Color(0, 0, 0, 0.5f));
}

TEST_F(CanvasTest, InactivePanelDrawsNothingAndTakesNoClick) {
  GameObject* c = MakeCanvas();
  int below = 0, onPanel = 0;
  MakeButton(c, "below", {0, 0}, {300, 300}, &below);
  UiRect* panel = Child(c, "panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400});
  panel->gameObject()->AddComponent<UiImage>();
  MakeButton(panel->gameObject(), "close", {0, 0}, {100, 100}, &onPanel);

  Frame();
  // The images of "below", the panel and "close". Hiding the panel takes its child's quad away
  // too, which leaves one.
  EXPECT_EQ(UiDrawList::Current().quads().size(), 3u);
  panel->gameObject()->SetActive(false);
  Frame();
  EXPECT_EQ(UiDrawList::Current().quads().size(), 1u);
  Tap({640, 400});
  EXPECT_EQ(onPanel, 0);
  EXPECT_EQ(below, 1) << "the click falls to what is under the hidden panel";

  panel->gameObject()->SetActive(true);
  Tap({640, 400});
  EXPECT_EQ(onPanel, 1);
  Tap({640 + 150, 400});  // on the panel's background, not its button: swallowed
  EXPECT_EQ(below, 1);
  EXPECT_EQ(onPanel, 1);
}

TEST_F(CanvasTest, ClickNeedsDownAndUpInsideAnInteractableButton) {
  GameObject* c = MakeCanvas();
  int clicks = 0;
  UiButton* b = MakeButton(c, "b", {0, 0}, {100, 100}, &clicks);
  // The button covers 590 to 690 in x and 350 to 450 in y, so the first point is its centre and
  // the second is well outside.
  const Vector2 in{640, 400}, out{100, 100};
  Rect r;
  ASSERT_TRUE(b->GetScreenRect(r));
  ExpectRectNear(r, {590, 350, 100, 100});
  ASSERT_TRUE(b->GetComponent<UiImage>()->GetScreenRect(r));
  ExpectRectNear(r, {590, 350, 100, 100});

  Down(in);
  EXPECT_EQ(clicks, 0) << "down alone is not a click";
  EXPECT_TRUE(b->isPressed());
  Up(in);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(b->isPressed());

  // A click needs both halves on the button, so each half is tried alone: pressed inside and
  // released outside, then the reverse.
  Down(in);
  Up(out);
  EXPECT_EQ(clicks, 1) << "released outside";
  Down(out);
  Up(in);
  EXPECT_EQ(clicks, 1) << "pressed outside";

  b->interactable = false;
  Tap(in);
  EXPECT_EQ(clicks, 1) << "non-interactable";
  b->Click();
  EXPECT_EQ(clicks, 1) << "Click() respects interactable too";
  // Disabled look.
  Frame();
  EXPECT_EQ(UiDrawList::Current().quads()[0].color, b->disabledColor);

  b->interactable = true;
  b->Click();
  EXPECT_EQ(clicks, 2);
  // Calling the operation by its name goes through the same Click(), so it returns true and the
  // listener counts a third click.
  EXPECT_TRUE(Operations::Call(*b, "Click"));
  EXPECT_EQ(clicks, 3);
}

TEST_F(CanvasTest, ButtonTintFollowsHoverAndPress) {
  GameObject* c = MakeCanvas();
  int clicks = 0;
  UiButton* b = MakeButton(c, "b", {0, 0}, {100, 100}, &clicks);
  // Green at a half shows that the tint multiplies the image's colour; with plain white, replacing
  // the colour would look the same.
  b->GetComponent<UiImage>()->color = {1, 0.5f, 1, 1};
  Input::FeedPointerMove({640, 400});
  Frame();
  EXPECT_TRUE(b->isHovered());
  Color want{b->highlightedColor.r, 0.5f * b->highlightedColor.g, b->highlightedColor.b, 1};
  EXPECT_EQ(UiDrawList::Current().quads()[0].color, want);
  Down({640, 400});
  // Only red is compared: the image's red is 1, so the product is the pressed tint's own red.
  EXPECT_EQ(UiDrawList::Current().quads()[0].color.r, b->pressedColor.r);
  Up({640, 400});
  // After the release the pointer still rests on the button, which would keep it highlighted. It
  // has to move off, and a frame has to run, before the image's own colour shows again. Getting
  // that colour back unchanged also shows that tinting did not overwrite it.
  Input::FeedPointerMove({10, 10});
  Frame();
  EXPECT_FALSE(b->isHovered());
  EXPECT_EQ(UiDrawList::Current().quads()[0].color, Color(1, 0.5f, 1, 1));
}

TEST_F(CanvasTest, ListenerThatHidesItsPanelDoesNotBreakTheFrame) {
  GameObject* c = MakeCanvas();
  UiRect* panel = Child(c, "panel", {0, 0}, {1, 1}, {0, 0}, {0, 0});
  int clicks = 0;
  UiButton* b = MakeButton(panel->gameObject(), "close", {0, 0}, {100, 100}, &clicks);
  // Runs after the counting listener and switches off the button's parent while the click is still
  // being handled. The second tap must then find no button, so the count stays at 1.
  b->AddListener([panel] { panel->gameObject()->SetActive(false); });
  Tap({640, 400});
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(panel->gameObject()->activeSelf());
  Tap({640, 400});
  EXPECT_EQ(clicks, 1);
}

TEST_F(CanvasTest, ToggleFlipsAndShowsItsGraphic) {
  GameObject* c = MakeCanvas();
  UiRect* r = Child(c, "sound", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {80, 80});
  // This object has no image of its own, and its graphic is hidden at the first tap, so the toggle
  // must take clicks through its rectangle alone.
  auto* t = r->gameObject()->AddComponent<UiToggle>();
  UiRect* check = Child(r->gameObject(), "check", {0, 0}, {1, 1}, {0, 0}, {0, 0});
  check->gameObject()->AddComponent<UiImage>();
  t->graphic = check->gameObject();
  std::vector<bool> heard;
  t->AddListener([&](bool on) { heard.push_back(on); });
  // Sets the state and hides the graphic without calling the listener. That is why only the two
  // taps appear in the list: true, then false.
  t->SetIsOnWithoutNotify(false);
  EXPECT_FALSE(check->gameObject()->activeSelf());
  Tap({640, 400});
  EXPECT_TRUE(t->isOn());
  EXPECT_TRUE(check->gameObject()->activeSelf());
  Tap({640, 400});  // the graphic is on top now and hands the click to the toggle
  EXPECT_FALSE(t->isOn());
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

TEST_F(CanvasTest, SlicedImageKeepsItsCornersAndPreserveAspectFits) {
  GameObject* c = MakeCanvas();
  UiRect* r = Child(c, "panel", {0, 0}, {0, 0}, {0, 0}, {400, 200}, {0, 0});
  auto* img = r->gameObject()->AddComponent<UiImage>();
  img->sprite = Texture::Solid(100, 50, 255, 255, 255);
  img->type = ImageType::Sliced;
  img->border = {20, 10, 20, 10};
  Frame();
  const auto& q = UiDrawList::Current().quads();
  // Three rows of three, from the bottom left: index 0 is the first corner, 4 the centre and 8 the
  // opposite corner. Borders of 20 and 10 on a 100 x 50 texture are 0.2 of it each way. The centre
  // gets what is left of 400 x 200: 360 x 180.
  ASSERT_EQ(q.size(), 9u);
  ExpectRectNear(q[0].rect, {0, 0, 20, 10});      // bottom-left corner keeps its size
  ExpectRectNear(q[0].uv, {0, 0, 0.2f, 0.2f});
  ExpectRectNear(q[4].rect, {20, 10, 360, 180});  // centre stretches
  ExpectRectNear(q[8].rect, {380, 190, 20, 10});  // top-right
  ExpectRectNear(q[8].uv, {0.8f, 0.8f, 0.2f, 0.2f});

  img->type = ImageType::Simple;
  img->preserveAspect = true;
  img->sprite = Texture::Solid(100, 100, 255, 255, 255);
  Frame();
  ASSERT_EQ(UiDrawList::Current().quads().size(), 1u);
  // The square picture is limited by the height: 200 / 100 = 2, so it is drawn 200 x 200. The 200
  // units left over in width are split evenly, which puts it at x = 100.
  ExpectRectNear(UiDrawList::Current().quads()[0].rect, {100, 0, 200, 200});
}

}  // namespace

namespace {

// What a scene's first frame will show, handed to the renderer when the scene is built: the
// pictures of shown canvas images and screen pictures, each once, not those of hidden pages or of
// pictures drawn fully see-through, and none made headless (the renderer is never asked).
TEST_F(CanvasTest, ThePicturesShownAreTheRetainedLayersOwnOnceEach) {
  // Four separate textures, because the result is compared by shared pointer: what counts is which
  // texture object is listed, not what its pixels look like.
  auto badge = Texture::Solid(4, 4, 200, 10, 10), bar = Texture::Solid(4, 4, 10, 200, 10),
       hiddenPage = Texture::Solid(4, 4, 10, 10, 200), clear = Texture::Solid(4, 4, 9, 9, 9);
  GameObject* c = MakeCanvas();
  Child(c, "Badge", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 50})->gameObject()->AddComponent<UiImage>()->sprite = badge;
  Child(c, "Again", {0.5f, 0.5f}, {0.5f, 0.5f}, {80, 0}, {50, 50})->gameObject()->AddComponent<UiImage>()->sprite = badge;
  UiRect* page = Child(c, "Page", {0.f, 0.f}, {1.f, 1.f}, {0, 0}, {0, 0});
  Child(page->gameObject(), "OnPage", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 50})
      ->gameObject()->AddComponent<UiImage>()->sprite = hiddenPage;
  // Only the parent is switched off. The image below it is still active itself, so leaving it out
  // depends on looking at its parents too.
  page->gameObject()->SetActive(false);
  auto* hud = GameObject::Create("Bar")->AddComponent<ScreenPicture>();
  hud->texture = bar;
  hud->pixelInset = {0, 0, 40, 10};
  auto* faded = GameObject::Create("Faded")->AddComponent<ScreenPicture>();
  faded->texture = clear;
  faded->pixelInset = {0, 0, 40, 10};
  faded->color.a = 0.f;

  // No frame has been run in this test, so the pictures have to be found from the objects
  // themselves and not from an earlier draw list. The badge sits on two images and must still be
  // listed once.
  const auto shown = UiSystem::Instance().PicturesShown();
  EXPECT_EQ(shown, (std::vector<std::shared_ptr<Texture>>{bar, badge})) << "screen pictures first, then the canvases";
  EXPECT_TRUE(UiDrawList::Current().quads().empty()) << "the frame's own list is left alone";
}

}  // namespace
