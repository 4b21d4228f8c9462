#include "engine/render/UiDrawList.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

UiDrawList& UiDrawList::Current() {
  static UiDrawList list;
  return list;
}

PictureShape PictureShape::Of(int width, int height, const std::vector<uint8_t>& rgba) {
  PictureShape s;
  s.width = std::max(width, 0);
  s.height = std::max(height, 0);
  const size_t W = static_cast<size_t>(s.width), H = static_cast<size_t>(s.height);
  if (W == 0 || H == 0) {
    s.whole = false;
    s.none = true;
    return s;
  }
  if (rgba.size() < W * H * 4) return s;  // pixels not known: taken as showing everywhere
  // Per row: the columns [from, to) that hold every texel of it that shows.
  std::vector<int> from(H), to(H);
  bool whole = true, none = true;
  for (size_t y = 0; y < H; ++y) {
    const uint8_t* row = &rgba[y * W * 4];
    size_t lo = 0, hi = W;
    while (lo < hi && row[lo * 4 + 3] == 0) ++lo;
    while (hi > lo && row[(hi - 1) * 4 + 3] == 0) --hi;
    from[y] = static_cast<int>(lo);
    to[y] = static_cast<int>(hi);
    none = none && lo == hi;
    for (size_t x = lo; x < hi && whole; ++x) whole = row[x * 4 + 3] != 0;
    whole = whole && lo == 0 && hi == W;
  }
  s.whole = whole;
  s.none = none;
  if (whole || none) return s;

  // A look-up at y reads rows floor(y - 0.5) and the one below it: row r reaches (r - 0.5, r + 1.5).
  // So a band of rows [b0, b1) of the picture must cover what rows b0 - 1 to b1 show; a row more
  // each way and half a texel more each side keep it safe from rounding.
  const int h = s.height;
  auto span = [&](int b0, int b1, int& lo, int& hi) {
    lo = s.width;
    hi = 0;
    for (int r = std::max(b0 - 2, 0); r <= std::min(b1 + 1, h - 1); ++r)
      if (from[static_cast<size_t>(r)] < to[static_cast<size_t>(r)]) {
        lo = std::min(lo, from[static_cast<size_t>(r)]);
        hi = std::max(hi, to[static_cast<size_t>(r)]);
      }
    return lo < hi;
  };
  const float inf = std::numeric_limits<float>::infinity();
  auto part = [&](int b0, int b1, int lo, int hi) {
    // Columns [lo, hi) reach (lo - 0.5, hi + 0.5); the edges' rows and columns reach on.
    return Part{lo <= 0 ? -inf : static_cast<float>(lo) - 1.f, b0 <= 0 ? -inf : static_cast<float>(b0),
                hi >= s.width ? inf : static_cast<float>(hi) + 1.f, b1 >= h ? inf : static_cast<float>(b1)};
  };
  // Rows one at a time, joined into bands while little is left out; empty bands dropped.
  struct Band {
    int b0, b1, lo, hi;
    long used;  // texels of its rows' own spans
  };
  std::vector<Band> bands;
  for (int r = 0; r < h; ++r) {
    int lo = 0, hi = 0;
    if (!span(r, r + 1, lo, hi)) continue;
    const long width = hi - lo;
    if (!bands.empty() && bands.back().b1 == r) {
      Band& b = bands.back();
      const int jlo = std::min(b.lo, lo), jhi = std::max(b.hi, hi);
      const long waste = static_cast<long>(jhi - jlo) * (r + 1 - b.b0) - (b.used + width);
      if (waste <= kJoinTexels) {
        b = {b.b0, r + 1, jlo, jhi, b.used + width};
        continue;
      }
    }
    bands.push_back({r, r + 1, lo, hi, width});
  }
  // No more than kMostParts: the neighbours whose joining adds least are joined (a gap between
  // them taken in).
  while (bands.size() > kMostParts) {
    size_t best = 0;
    long bestCost = std::numeric_limits<long>::max();
    for (size_t i = 0; i + 1 < bands.size(); ++i) {
      const Band &a = bands[i], &b = bands[i + 1];
      const long cost = static_cast<long>(std::max(a.hi, b.hi) - std::min(a.lo, b.lo)) * (b.b1 - a.b0) - a.used - b.used;
      if (cost < bestCost) {
        bestCost = cost;
        best = i;
      }
    }
    Band& a = bands[best];
    const Band& b = bands[best + 1];
    a = {a.b0, b.b1, std::min(a.lo, b.lo), std::max(a.hi, b.hi), a.used + b.used};
    bands.erase(bands.begin() + static_cast<std::ptrdiff_t>(best) + 1);
  }
  for (size_t i = 0; i < bands.size(); ++i) {
    const Band& b = bands[i];
    s.parts.push_back(part(b.b0, b.b1, b.lo, b.hi));
  }
  return s;
}

void ShownParts(const DrawQuad& q, const PictureShape& shape, std::vector<Rect>& out) {
  out.clear();
  if (shape.none) return;
  if (shape.whole || shape.parts.empty() || q.uv.width == 0.f || q.uv.height == 0.f) {
    out.push_back({0.f, 0.f, 1.f, 1.f});
    return;
  }
  const float tw = static_cast<float>(shape.width), th = static_cast<float>(shape.height);
  // Texel space to the quad's own fractions; v is up, texel y down.
  auto sOf = [&](float X) { return (X / tw - q.uv.x) / q.uv.width; };
  auto tOf = [&](float Y) { return ((1.f - Y / th) - q.uv.y) / q.uv.height; };
  auto add = [&](const PictureShape::Part& p) {
    float s0 = std::clamp(sOf(p.x0), 0.f, 1.f), s1 = std::clamp(sOf(p.x1), 0.f, 1.f);
    float t0 = std::clamp(tOf(p.y1), 0.f, 1.f), t1 = std::clamp(tOf(p.y0), 0.f, 1.f);
    if (s0 > s1) std::swap(s0, s1);
    if (t0 > t1) std::swap(t0, t1);
    if (s1 > s0 && t1 > t0) out.push_back({s0, t0, s1 - s0, t1 - t0});
  };
  if (q.rotationDegrees != 0.f) {
    // Turned, parts side by side would not meet exactly on screen: one part holding them all.
    PictureShape::Part all = shape.parts[0];
    for (const PictureShape::Part& p : shape.parts) {
      all.x0 = std::min(all.x0, p.x0);
      all.y0 = std::min(all.y0, p.y0);
      all.x1 = std::max(all.x1, p.x1);
      all.y1 = std::max(all.y1, p.y1);
    }
    add(all);
    return;
  }
  for (const PictureShape::Part& p : shape.parts) add(p);
}

}  // namespace engine
