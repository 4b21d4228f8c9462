#include "engine/ui/Font.h"

#include <cstdlib>

#include "UiFixture.h"
#include "engine/core/Behaviour.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GUI.h"

using namespace engine;

namespace {

// Draws the level timer the way the older HUD does, at half opacity.
class TimerLabel : public Behaviour {
  BUSGAME_COMPONENT(TimerLabel)
 public:
  GUIStyle style;
  void OnGUI() override {
    GUI::color = {1, 1, 1, 0.5f};
    GUI::Label({10, 10, 300, 40}, "Time 1:05", style);
  }
};

class FontTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    unsetenv("BUSGAME_FONT");
    Font::Reset();
  }
  void TearDown() override {
    unsetenv("BUSGAME_FONT");
    Font::Reset();
    UiFixture::TearDown();
  }
  struct Ink {
    size_t covered = 0;       // pixels with any alpha
    size_t offWhite = 0;      // covered pixels whose colour is not white
  };
  static Ink Count(const Texture& t) {
    Ink ink;
    const auto& px = t.pixels();
    for (size_t i = 0; i < px.size(); i += 4) {
      if (px[i + 3] == 0) continue;
      ++ink.covered;
      if (px[i] != 255 || px[i + 1] != 255 || px[i + 2] != 255) ++ink.offWhite;
    }
    return ink;
  }
};

TEST_F(FontTest, RasterisesWhiteInkOfTheMeasuredSize) {
  ASSERT_TRUE(Font::Available()) << Font::Path(false);
  auto t = Font::Render("School Bus", 32);
  ASSERT_TRUE(t);
  EXPECT_EQ(static_cast<size_t>(t->width()) * static_cast<size_t>(t->height()) * 4, t->pixels().size());
  Ink ink = Count(*t);
  EXPECT_GT(ink.covered, 200u);
  EXPECT_LT(ink.covered, static_cast<size_t>(t->width() * t->height()));  // not a filled box
  EXPECT_EQ(ink.offWhite, 0u) << "colour comes from the quad tint";
  Vector2 m = Font::Measure("School Bus", 32);
  EXPECT_EQ(m.x, static_cast<float>(t->width()));
  EXPECT_EQ(m.y, static_cast<float>(t->height()));
  // Cached: the same text is the same texture.
  EXPECT_EQ(Font::Render("School Bus", 32), t);
  EXPECT_NE(Font::Render("School Bus", 32, true), t);
}

TEST_F(FontTest, MeasureGrowsWithLengthAndSize) {
  ASSERT_TRUE(Font::Available());
  float prev = 0;
  for (const char* s : {"1", "12", "123", "1234 coins", "1234 coins collected"}) {
    float w = Font::Measure(s, 24).x;
    EXPECT_GT(w, prev) << s;
    prev = w;
  }
  EXPECT_GT(Font::Measure("Level 7", 48).x, Font::Measure("Level 7", 24).x * 1.7f);
  EXPECT_GT(Font::Measure("Level 7", 48).y, Font::Measure("Level 7", 24).y);
  EXPECT_GE(Font::Measure("Level 7", 24, true).x, Font::Measure("Level 7", 24).x);
  EXPECT_EQ(Font::Measure("", 24), Vector2(0, 0));
  // Wrapping makes it taller and no wider than the wrap width.
  Vector2 wrapped = Font::Measure("pick up the children at the school gate", 24, false, 150);
  EXPECT_LE(wrapped.x, 150.f);
  EXPECT_GT(wrapped.y, Font::Measure("pick up", 24).y * 2.5f);
}

TEST_F(FontTest, TextsCarryTheirColourToTheDrawList) {
  ASSERT_TRUE(Font::Available());
  GameObject* c = GameObject::Create("Canvas");
  c->AddComponent<Canvas>();
  GameObject* o = GameObject::Create("title", c->transform());
  auto* r = o->AddComponent<UiRect>();
  r->sizeDelta = {600, 100};
  auto* txt = o->AddComponent<UiText>();
  txt->text = "Career";
  txt->color = {1.f, 0.757f, 0.027f, 1.f};
  txt->fontSize = 40;

  GUIStyle style;
  style.textColor = {0.1f, 0.16f, 0.31f, 1.f};
  style.fontSize = 20;
  GameObject::Create("hud")->AddComponent<TimerLabel>()->style = style;
  Frame();
  const auto& q = UiDrawList::Current().quads();
  ASSERT_EQ(q.size(), 2u);
  ASSERT_TRUE(q[0].texture);
  EXPECT_EQ(q[0].color, txt->color);
  EXPECT_GT(Count(*q[0].texture).covered, 0u);
  // Centred in its 600x100 rectangle in the middle of the screen.
  EXPECT_NEAR(q[0].rect.x + q[0].rect.width / 2, 640.f, 1.f);
  EXPECT_NEAR(q[0].rect.y + q[0].rect.height / 2, 400.f, 1.f);
  ASSERT_TRUE(q[1].texture);
  EXPECT_EQ(q[1].color, Color(0.1f, 0.16f, 0.31f, 0.5f));
  // Upper-left of the label rect: top edge at 10 px from the top.
  EXPECT_NEAR(q[1].rect.y + q[1].rect.height, 790.f, 0.01f);
  EXPECT_NEAR(q[1].rect.x, 10.f, 0.01f);
}

TEST_F(FontTest, MissingFontIsOneErrorAndTextsDrawNothing) {
  setenv("BUSGAME_FONT", "/nonexistent/NoSuchFont.ttf", 1);
  Font::Reset();
  EXPECT_EQ(Font::Path(false), "/nonexistent/NoSuchFont.ttf");
  EXPECT_FALSE(Font::Render("Play", 24));
  EXPECT_FALSE(Font::Render("Shop", 30, true));
  EXPECT_EQ(Font::Measure("Play", 24), Vector2(0, 0));
  EXPECT_FALSE(Font::Available());
  size_t errors = 0;
  for (const auto& l : Log::Lines())
    if (l.find("error: font:") != std::string::npos) ++errors;
  EXPECT_EQ(errors, 1u);
  EXPECT_TRUE(Log::Contains("/nonexistent/NoSuchFont.ttf"));

  // A label still lays out and draws nothing, without a crash.
  GameObject* c = GameObject::Create("Canvas");
  c->AddComponent<Canvas>();
  GameObject* o = GameObject::Create("title", c->transform());
  o->AddComponent<UiRect>();
  o->AddComponent<UiText>()->text = "Career";
  Frame();
  EXPECT_TRUE(UiDrawList::Current().quads().empty());
}

TEST_F(FontTest, EnvironmentChoosesTheFontFile) {
  setenv("BUSGAME_FONT", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 1);
  Font::Reset();
  if (!Font::Available()) GTEST_SKIP() << "no DejaVu Sans Mono here";
  // Monospaced: "iiii" is as wide as "MMMM", which DejaVu Sans would not give.
  EXPECT_EQ(Font::Measure("iiii", 24).x, Font::Measure("MMMM", 24).x);
  unsetenv("BUSGAME_FONT");
  Font::Reset();
  EXPECT_LT(Font::Measure("iiii", 24).x, Font::Measure("MMMM", 24).x);
}

TEST_F(FontTest, CacheStaysBounded) {
  ASSERT_TRUE(Font::Available());
  for (int i = 0; i < static_cast<int>(Font::kCacheLimit) + 50; ++i) Font::Render(std::to_string(i) + " km", 12);
  EXPECT_EQ(Font::cachedTextures(), Font::kCacheLimit);
}

}  // namespace

TEST_F(FontTest, TextLetGoOnceUploadedIsDrawnAgainTheSame) {
  ASSERT_TRUE(Font::Available());
  // Wrapped over lines and single-line texts, as the interface makes them.
  for (int wrap : {0, 120}) {
    auto tex = Font::Render("Route 7 to the school", 22, true, wrap, TextAlignment::Center);
    ASSERT_TRUE(tex);
    const std::vector<uint8_t> drawn = tex->pixels();
    ASSERT_EQ(drawn.size(), static_cast<size_t>(tex->width()) * static_cast<size_t>(tex->height()) * 4);
    const unsigned version = tex->version();
    // What the renderer does once the picture is on the GPU.
    ASSERT_TRUE(tex->ReleasePixels()) << "wrap " << wrap;
    EXPECT_FALSE(tex->pixelsHeld());
    EXPECT_EQ(tex->pixels(), drawn) << "wrap " << wrap;
    EXPECT_EQ(tex->version(), version) << "the same picture: nothing to upload again";
    // The cache still hands out the same picture.
    EXPECT_EQ(Font::Render("Route 7 to the school", 22, true, wrap, TextAlignment::Center), tex);
  }
}
