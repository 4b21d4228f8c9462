// The parts of an interface picture its quads are drawn over: every point where a bilinear look-up
// reads a texel that shows must lie in one, and the see-through margins must be left out.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/render/UiDrawList.h"

using namespace engine;

namespace {

struct Picture {
  int w, h;
  std::vector<uint8_t> rgba;
  Picture(int w_, int h_) : w(w_), h(h_), rgba(static_cast<size_t>(w_) * static_cast<size_t>(h_) * 4, 0) {}
  void Show(int x, int y, uint8_t a = 255) {
    const size_t k = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
    rgba[k] = 200;
    rgba[k + 1] = 120;
    rgba[k + 2] = 40;
    rgba[k + 3] = a;
  }
  bool Shows(int x, int y) const {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    return rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4 + 3] != 0;
  }
  // Whether a bilinear look-up at texel-space (X, Y), clamped at the edges, reads with a weight
  // above zero a texel that shows.
  bool ReadsShowing(float X, float Y) const {
    const float fx = X - 0.5f - std::floor(X - 0.5f), fy = Y - 0.5f - std::floor(Y - 0.5f);
    const int x0 = static_cast<int>(std::floor(X - 0.5f)), y0 = static_cast<int>(std::floor(Y - 0.5f));
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 2; ++dx) {
        const float wgt = (dx ? fx : 1.f - fx) * (dy ? fy : 1.f - fy);
        if (wgt > 0.f && Shows(x0 + dx, y0 + dy)) return true;
      }
    return false;
  }
  PictureShape Shape() const { return PictureShape::Of(w, h, rgba); }
};

bool Inside(const PictureShape::Part& p, float X, float Y) { return X >= p.x0 && X <= p.x1 && Y >= p.y0 && Y <= p.y1; }

float Area(const PictureShape& s) {
  float a = 0.f;
  for (const PictureShape::Part& p : s.parts)
    a += (std::min(p.x1, static_cast<float>(s.width)) - std::max(p.x0, 0.f)) *
         (std::min(p.y1, static_cast<float>(s.height)) - std::max(p.y0, 0.f));
  return a;
}

// Every look-up point on a fine grid over the picture and a texel past it that reads a showing
// texel lies in a part; the parts share no area.
void ExpectHoldsWhatShows(const Picture& pic, const PictureShape& s) {
  ASSERT_LE(s.parts.size(), PictureShape::kMostParts);
  int missed = 0;
  for (float Y = -1.5f; Y < static_cast<float>(pic.h) + 1.5f; Y += 0.173f)
    for (float X = -1.5f; X < static_cast<float>(pic.w) + 1.5f; X += 0.173f) {
      if (!pic.ReadsShowing(X, Y)) continue;
      bool in = false;
      for (const PictureShape::Part& p : s.parts) in = in || Inside(p, X, Y);
      if (!in && missed++ < 5) ADD_FAILURE() << "look-up at (" << X << ", " << Y << ") reads a showing texel outside every part";
    }
  for (size_t i = 0; i < s.parts.size(); ++i)
    for (size_t j = i + 1; j < s.parts.size(); ++j) {
      const PictureShape::Part &a = s.parts[i], &b = s.parts[j];
      const bool apart = a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0;
      EXPECT_TRUE(apart) << "parts " << i << " and " << j << " overlap";
    }
}

}  // namespace

TEST(PictureShape, PicturesThatShowEverywhereOrNowhere) {
  Picture opaque(6, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) opaque.Show(x, y, static_cast<uint8_t>(1 + x * 40));  // faint or not, all show
  PictureShape s = opaque.Shape();
  EXPECT_TRUE(s.whole);
  EXPECT_FALSE(s.none);

  Picture holed = opaque;
  holed.rgba[(2 * 6 + 3) * 4 + 3] = 0;  // one see-through texel inside
  s = holed.Shape();
  EXPECT_FALSE(s.whole);
  EXPECT_FALSE(s.none);
  ExpectHoldsWhatShows(holed, s);

  s = Picture(7, 3).Shape();
  EXPECT_TRUE(s.none);
  EXPECT_FALSE(s.whole);
  EXPECT_TRUE(s.parts.empty());

  // Pixels not known (not made yet): taken as showing everywhere.
  s = PictureShape::Of(4, 4, {});
  EXPECT_TRUE(s.whole);
  EXPECT_FALSE(s.none);
}

// A round button with see-through corners off centre, a needle in a mostly empty square, a line of
// text, a ring, a single texel in a corner, and random blobs.
TEST(PictureShape, PartsHoldEveryLookUpThatReadsAShowingTexelAndLeaveTheMarginsOut) {
  Picture disc(128, 96);
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 128; ++x) {
      const float d = std::hypot(static_cast<float>(x) + 0.5f - 72.f, static_cast<float>(y) + 0.5f - 40.f);
      if (d < 32.f) disc.Show(x, y, d > 30.f ? 90 : 255);
    }
  PictureShape s = disc.Shape();
  ExpectHoldsWhatShows(disc, s);
  EXPECT_GT(s.parts.size(), 1u) << "a disc is cut into bands";
  EXPECT_LT(Area(s), 0.36f * 128.f * 96.f);  // the disc's square is 33 % of the picture
  for (const PictureShape::Part& p : s.parts) EXPECT_FALSE(Inside(p, 2.f, 2.f)) << "the empty corner";

  Picture needle(128, 128);
  for (int y = 60; y < 68; ++y)
    for (int x = 14; x < 72; ++x) needle.Show(x, y);
  s = needle.Shape();
  ExpectHoldsWhatShows(needle, s);
  EXPECT_EQ(s.parts.size(), 1u);
  EXPECT_LT(Area(s), 0.05f * 128.f * 128.f);

  Picture text(90, 14);
  for (int g = 0; g < 6; ++g)
    for (int y = 3; y < 11; ++y)
      for (int x = 10 + g * 12; x < 16 + g * 12; x += (y % 3 == 0) ? 1 : 5) text.Show(x, y, static_cast<uint8_t>(40 + y * 10));
  s = text.Shape();
  ExpectHoldsWhatShows(text, s);
  EXPECT_LT(Area(s), 0.8f * 90.f * 14.f);

  Picture ring(40, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const float d = std::hypot(static_cast<float>(x) - 19.5f, static_cast<float>(y) - 19.5f);
      if (d > 12.f && d < 18.f) ring.Show(x, y);
    }
  ExpectHoldsWhatShows(ring, ring.Shape());

  // A texel at the picture's edge is read by every look-up past that edge.
  Picture corner(20, 10);
  corner.Show(19, 0);
  s = corner.Shape();
  ExpectHoldsWhatShows(corner, s);
  ASSERT_EQ(s.parts.size(), 1u);
  EXPECT_TRUE(std::isinf(s.parts[0].x1) && std::isinf(s.parts[0].y0)) << "reaches on past the edges";
  EXPECT_FALSE(std::isinf(s.parts[0].x0));

  std::mt19937 random(7);
  for (int n = 0; n < 40; ++n) {
    Picture blobs(4 + static_cast<int>(random() % 60), 4 + static_cast<int>(random() % 60));
    const int count = static_cast<int>(random() % 6);
    for (int b = 0; b < count; ++b) {
      const int cx = static_cast<int>(random() % static_cast<unsigned>(blobs.w)), cy = static_cast<int>(random() % static_cast<unsigned>(blobs.h));
      const int r = 1 + static_cast<int>(random() % 8);
      for (int y = std::max(cy - r, 0); y < std::min(cy + r, blobs.h); ++y)
        for (int x = std::max(cx - r, 0); x < std::min(cx + r, blobs.w); ++x)
          if (random() % 4) blobs.Show(x, y, static_cast<uint8_t>(1 + random() % 255));
    }
    SCOPED_TRACE("random picture " + std::to_string(n));
    const PictureShape rs = blobs.Shape();
    EXPECT_EQ(rs.none, count == 0 || std::all_of(blobs.rgba.begin(), blobs.rgba.end(), [](uint8_t c) { return c == 0; }));
    ExpectHoldsWhatShows(blobs, rs);
  }
}

// A quad's parts as fractions of its rectangle: a look-up at a fraction inside the quad that reads
// a showing texel lies in one of them, for the whole picture and for a part of it (a sliced
// picture's corner), and a turned quad keeps one part.
TEST(PictureShape, AQuadsPartsHoldWhatItsPartOfThePictureShows) {
  Picture disc(50, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 50; ++x)
      if (std::hypot(static_cast<float>(x) - 30.f, static_cast<float>(y) - 12.f) < 9.f) disc.Show(x, y);
  const PictureShape shape = disc.Shape();
  std::vector<Rect> parts;
  for (Rect uv : {Rect{0.f, 0.f, 1.f, 1.f}, Rect{0.5f, 0.2f, 0.4f, 0.6f}, Rect{0.f, 0.f, 0.3f, 0.3f}}) {
    DrawQuad q;
    q.rect = {10.f, 20.f, 73.f, 41.f};
    q.uv = uv;
    ShownParts(q, shape, parts);
    int missed = 0;
    for (float t = 0.004f; t < 1.f; t += 0.011f)
      for (float s = 0.004f; s < 1.f; s += 0.011f) {
        const float X = (uv.x + s * uv.width) * 50.f, Y = (1.f - (uv.y + t * uv.height)) * 30.f;
        if (!disc.ReadsShowing(X, Y)) continue;
        bool in = false;
        for (const Rect& p : parts) in = in || (s >= p.x && s <= p.x + p.width && t >= p.y && t <= p.y + p.height);
        if (!in && missed++ < 3) ADD_FAILURE() << "uv part " << uv.x << "," << uv.y << ": (" << s << ", " << t << ") left out";
      }
    for (const Rect& p : parts) {
      EXPECT_GE(p.x, 0.f);
      EXPECT_LE(p.x + p.width, 1.f + 1e-6f);
      EXPECT_GE(p.y, 0.f);
      EXPECT_LE(p.y + p.height, 1.f + 1e-6f);
    }
  }
  DrawQuad corner;  // the sliced picture's bottom-left corner holds nothing that shows
  corner.rect = {0.f, 0.f, 10.f, 10.f};
  corner.uv = {0.f, 0.f, 0.2f, 0.2f};
  ShownParts(corner, shape, parts);
  EXPECT_TRUE(parts.empty());

  DrawQuad turned;
  turned.rect = {0.f, 0.f, 50.f, 30.f};
  turned.rotationDegrees = 20.f;
  ShownParts(turned, shape, parts);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_LT(parts[0].width * parts[0].height, 0.5f);

  ShownParts(turned, Picture(8, 8).Shape(), parts);
  EXPECT_TRUE(parts.empty()) << "a picture that shows nothing is not drawn";
  Picture full(3, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) full.Show(x, y);
  ShownParts(turned, full.Shape(), parts);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_TRUE((parts[0] == Rect{0.f, 0.f, 1.f, 1.f}));
}
