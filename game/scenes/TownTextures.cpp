/*
 * Builds a town picture from its name by running a colour function once per pixel. MakeTownTexture
 * checks the name and returns a deferred texture; when the pixels are wanted, PaintTownTexture
 * picks a painter, which prepares an FbmTile and hands Paint a lambda that blends the noise with
 * Rand values per pixel or per cell. Randomness comes from Hash with fixed seeds, so the same name
 * and size give the same picture on each run. Nothing mutable is kept between calls.
 */
#include "game/scenes/TownTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace game {
using namespace engine;

namespace {

// Mixes the coordinates and seed in unsigned arithmetic, where overflow wraps by definition; with
// signed ints these products would be undefined behaviour. The shifts feed the high bits back into
// the low ones, which matters because Rand keeps only the low 24.
uint32_t Hash(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
// Maps 24 hash bits to 0..1 with both ends included. A float holds 24-bit integers exactly, so
// nothing is rounded before the division.
float Rand(int x, int y, uint32_t seed) { return static_cast<float>(Hash(x, y, seed) & 0xffffff) / 16777215.f; }

// Fractal value noise 0..1 over a tile of `size` pixels, wrapping so the picture tiles without a
// seam: four octaves of smoothly blended lattice values, the lattice doubling each octave. The
// lattice values and each column's and row's blend weights are worked out once per octave, so a
// pixel costs a few look-ups instead of a dozen hashes.
class FbmTile {
 public:
  // With baseCells 8 the octaves use 8, 16, 32 and 64 cells per side, at amplitudes 0.5, 0.25,
  // 0.125 and 0.0625. `size` must be above zero, as it divides the cell count.
  FbmTile(int size, int baseCells, uint32_t seed) {
    int cells = baseCells;
    float amp = 0.5f;
    for (Octave& o : octaves_) {
      o.cells = cells;
      o.amp = amp;
      o.lattice.resize(static_cast<size_t>(cells) * static_cast<size_t>(cells));
      // The octave's index (0..3) is added to the seed, so the octaves do not repeat one another's
      // values at equal lattice coordinates.
      for (int y = 0; y < cells; ++y)
        for (int x = 0; x < cells; ++x)
          o.lattice[static_cast<size_t>(y * cells + x)] = Rand(x, y, seed + static_cast<uint32_t>(&o - octaves_));
      const float s = static_cast<float>(cells) / static_cast<float>(size);
      o.axis.resize(static_cast<size_t>(size));
      for (int p = 0; p < size; ++p) {
        // Position in lattice cells. For size 128 and 8 cells, pixel 24 gives 1.5: cells 1 and 2
        // with weight 0.5. Pixel 127 gives 7.9375: cell 7 and cell 8, which wraps to 0, so the
        // last column blends towards the first.
        const float c = static_cast<float>(p) * s;
        const int c0 = static_cast<int>(std::floor(c));
        const float f = c - static_cast<float>(c0);
        auto wrap = [cells](int v) { return ((v % cells) + cells) % cells; };
        o.axis[static_cast<size_t>(p)] = {wrap(c0), wrap(c0 + 1), f * f * (3.f - 2.f * f)};
      }
      // The amplitudes add up to 0.9375; at() divides by this sum to bring the result back to
      // 0..1.
      norm_ += amp;
      amp *= 0.5f;
      cells *= 2;
    }
  }

  // Bilinear blend of four lattice corners per octave, summed by amplitude. Both coordinates must
  // lie in 0..size-1, since they index the axis table unchecked; one table serves x and y because
  // the tile is square.
  float at(int px, int py) const {
    float sum = 0.f;
    for (const Octave& o : octaves_) {
      const Axis& ax = o.axis[static_cast<size_t>(px)];
      const Axis& ay = o.axis[static_cast<size_t>(py)];
      const float* row0 = &o.lattice[static_cast<size_t>(ay.i0 * o.cells)];
      const float* row1 = &o.lattice[static_cast<size_t>(ay.i1 * o.cells)];
      const float a = row0[ax.i0], b = row0[ax.i1], c = row1[ax.i0], d = row1[ax.i1];
      sum += ((a + (b - a) * ax.w) * (1.f - ay.w) + (c + (d - c) * ax.w) * ay.w) * o.amp;
    }
    return sum / norm_;
  }

 private:
  struct Axis {
    int i0, i1;  // the lattice cells either side, wrapped
    float w;     // smoothstep blend between them
  };
  struct Octave {
    int cells = 0;
    float amp = 0.f;
    std::vector<float> lattice;
    std::vector<Axis> axis;
  };
  Octave octaves_[4];
  float norm_ = 0.f;
};

struct Rgb {
  float r, g, b;
};
// Clamping t means a factor outside 0..1 gives one of the end colours instead of overshooting.
Rgb Mix(Rgb a, Rgb b, float t) {
  t = std::clamp(t, 0.f, 1.f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
// May push channels above 1; Paint clamps them when it writes the bytes.
Rgb Scale(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }

// Calls `pixel` for each x, y row by row and has finished with it on return, which is why the
// painters may capture their local FbmTile by reference.
template <class F>
std::shared_ptr<Texture> Paint(const std::string& name, int size, F pixel) {
  std::vector<uint8_t> px(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      Rgb c = pixel(x, y);
      size_t i = (static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4;
      // Adding 0.5 rounds to nearest instead of cutting off: 0.25 becomes 63.75, then 64.25, and
      // is stored as 64.
      px[i] = static_cast<uint8_t>(std::clamp(c.r, 0.f, 1.f) * 255.f + 0.5f);
      px[i + 1] = static_cast<uint8_t>(std::clamp(c.g, 0.f, 1.f) * 255.f + 0.5f);
      px[i + 2] = static_cast<uint8_t>(std::clamp(c.b, 0.f, 1.f) * 255.f + 0.5f);
      px[i + 3] = 255;
    }
  return std::make_shared<Texture>(size, size, std::move(px), name);
}

// Noise moves the grey between 0.19 and 0.31, and about 7 % of the pixels get a bright speck of
// 0.08 on top.
std::shared_ptr<Texture> Asphalt(const std::string& name, int n) {
  const FbmTile fbm(n, 8, 11);
  return Paint(name, n, [&fbm, n](int x, int y) {
    float f = fbm.at(x, y);
    float grit = Rand(x, y, 7) > 0.93f ? 0.08f : 0.f;
    float v = 0.25f + (f - 0.5f) * 0.12f + grit;
    return Rgb{v, v, v * 1.04f};
  });
}

std::shared_ptr<Texture> SnowyRoad(const std::string& name, int n) {
  const FbmTile fbm(n, 8, 21);
  return Paint(name, n, [&fbm, n](int x, int y) {
    float f = fbm.at(x, y);
    // Two tyre tracks through packed snow, running along the texture's v.
    float u = static_cast<float>(x) / static_cast<float>(n);
    // A bell curve around a track's centre: 1 at the centre, about 0.49 at a distance of 0.02 of
    // the width, and practically nothing at 0.1.
    auto track = [](float d) { return std::exp(-d * d * 1800.f); };
    // The four centres mirror each other about u = 0.5. Taking the largest value keeps t within 1,
    // and the noise weakens a track to between 60 and 100 % so that it looks uneven.
    float t = std::max({track(u - 0.2f), track(u - 0.38f), track(u - 0.62f), track(u - 0.8f)}) * (0.6f + 0.4f * f);
    Rgb snow = Mix({0.86f, 0.88f, 0.92f}, {0.96f, 0.97f, 1.f}, f);
    Rgb slush = Mix({0.55f, 0.56f, 0.6f}, {0.66f, 0.67f, 0.71f}, f);
    return Mix(snow, slush, t * 0.7f);
  });
}

std::shared_ptr<Texture> Gravel(const std::string& name, int n) {
  const FbmTile fbm(n, 16, 31);
  return Paint(name, n, [&fbm, n](int x, int y) {
    float f = fbm.at(x, y);
    // Halving the coordinates gives each 2 x 2 block one value, so stones are two pixels wide.
    // Roughly 14 % of the blocks turn pale and 8 % dark.
    float stone = Rand(x / 2, y / 2, 33);
    Rgb base = Mix({0.46f, 0.39f, 0.3f}, {0.6f, 0.53f, 0.42f}, f);
    if (stone > 0.86f) base = Mix(base, {0.7f, 0.68f, 0.63f}, 0.7f);
    if (stone < 0.08f) base = Scale(base, 0.75f);
    return base;
  });
}

// Square slabs with grout lines; `grout` darker than the slab colour.
std::shared_ptr<Texture> Tiles(const std::string& name, int n, Rgb slab, Rgb grout, float vary, uint32_t seed) {
  const int tiles = 4;
  const FbmTile fbm(n, 16, seed);
  return Paint(name, n, [=, &fbm](int x, int y) {
    // For n = 128 a slab is 32 pixels wide, so x = 70 falls in slab 2 at local x 6. The slab index
    // seeds one brightness for the whole slab; a `vary` of 0.12 shifts it by up to 6 % either way.
    int cell = n / tiles;
    int tx = x / cell, ty = y / cell;
    int lx = x % cell, ly = y % cell;
    float f = fbm.at(x, y);
    Rgb c = Scale(slab, 1.f + (Rand(tx, ty, seed + 5) - 0.5f) * vary + (f - 0.5f) * 0.12f);
    // Grout is drawn on the left and top edges of a slab only; the neighbour, or the next repeat
    // of the picture, supplies the line on the other two sides.
    if (lx < 2 || ly < 2) c = grout;
    return c;
  });
}

// Blends two colours by noise, then lightens about 10 % of the pixels and darkens about 6 %. The
// snow and county grounds use it too, with other colours.
std::shared_ptr<Texture> Grass(const std::string& name, int n, Rgb dark, Rgb light, uint32_t seed) {
  const FbmTile fbm(n, 8, seed);
  return Paint(name, n, [=, &fbm](int x, int y) {
    float f = fbm.at(x, y);
    float blade = Rand(x, y, seed + 3);
    Rgb c = Mix(dark, light, f);
    if (blade > 0.9f) c = Scale(c, 1.12f);
    if (blade < 0.06f) c = Scale(c, 0.85f);
    return c;
  });
}

// Walls with a grid of windows; one tile is one floor of one bay (the UVs count metres / 3).
std::shared_ptr<Texture> Facade(const std::string& name, int n, bool shopfront) {
  const FbmTile fbm(n, 8, 41);
  return Paint(name, n, [=, &fbm](int x, int y) {
    float u = static_cast<float>(x) / static_cast<float>(n), v = static_cast<float>(y) / static_cast<float>(n);
    float f = fbm.at(x, y);
    Rgb wall = Scale({0.92f, 0.9f, 0.86f}, 0.94f + f * 0.1f);
    // The frame rectangle encloses the window by 0.03 on each side, so the window has to be tested
    // first; otherwise the glass would be painted as frame.
    bool win = shopfront ? (u > 0.08f && u < 0.92f && v > 0.3f && v < 0.85f)
                         : (u > 0.25f && u < 0.75f && v > 0.3f && v < 0.78f);
    bool frame = shopfront ? (u > 0.05f && u < 0.95f && v > 0.27f && v < 0.88f)
                           : (u > 0.22f && u < 0.78f && v > 0.27f && v < 0.81f);
    if (win) {
      // Sky reflected in the glass: lighter towards the top of the pane.
      float k = shopfront ? (v - 0.3f) / 0.55f : (v - 0.3f) / 0.48f;
      Rgb glass = Mix({0.16f, 0.22f, 0.3f}, {0.42f, 0.55f, 0.68f}, k);
      // Upright bar in the middle of the pane: at n = 128 it covers x = 63 to 65.
      if (std::fabs(u - 0.5f) < 0.015f) glass = {0.85f, 0.85f, 0.85f};
      return glass;
    }
    if (frame) return Rgb{0.97f, 0.97f, 0.97f};
    if (!shopfront && v < 0.06f) return Scale(wall, 0.8f);  // floor band
    return wall;
  });
}

std::shared_ptr<Texture> RoofTiles(const std::string& name, int n) {
  const FbmTile fbm(n, 8, 51);
  return Paint(name, n, [&fbm, n](int x, int y) {
    int rows = 8;
    int cell = n / rows;
    int row = y / cell;
    // Odd rows slide by half a tile. With 16-pixel tiles, x = 8 in row 1 gives local x 0, so the
    // joint sits over the middle of a tile in the next row.
    int lx = (x + (row % 2) * cell / 2) % cell, ly = y % cell;
    float f = fbm.at(x, y);
    // Uses the same shifted x as the joint, so a tile's shade changes exactly where its joint is
    // drawn.
    float k = 0.9f + 0.2f * Rand((x + (row % 2) * cell / 2) / cell, row, 53) + (f - 0.5f) * 0.1f;
    // The two darkenings multiply, so the corner where both lines meet drops to 0.48 of the tile's
    // shade.
    if (ly < 2) k *= 0.6f;
    if (lx < 1) k *= 0.8f;
    return Rgb{k, k, k};
  });
}

// The names here must match kNames in MakeTownTexture. The deferred painter dereferences this
// result without a check, so a name listed there but not handled here would end in a null pointer.
std::shared_ptr<Texture> PaintTownTexture(const std::string& name, int n) {
  if (name == "road_normal") return Asphalt(name, n);
  if (name == "road_snow") return SnowyRoad(name, n);
  if (name == "road_county") return Gravel(name, n);
  if (name == "pavement_normal") return Tiles(name, n, {0.68f, 0.67f, 0.64f}, {0.45f, 0.44f, 0.42f}, 0.12f, 61);
  if (name == "pavement_snow") return Tiles(name, n, {0.9f, 0.92f, 0.95f}, {0.78f, 0.8f, 0.84f}, 0.05f, 62);
  if (name == "pavement_county") return Tiles(name, n, {0.66f, 0.56f, 0.43f}, {0.5f, 0.42f, 0.32f}, 0.18f, 63);
  if (name == "ground_normal") return Grass(name, n, {0.22f, 0.42f, 0.16f}, {0.38f, 0.6f, 0.25f}, 71);
  if (name == "ground_snow") return Grass(name, n, {0.84f, 0.87f, 0.93f}, {0.97f, 0.98f, 1.f}, 72);
  if (name == "ground_county") return Grass(name, n, {0.5f, 0.48f, 0.22f}, {0.72f, 0.66f, 0.36f}, 73);
  if (name == "facade") return Facade(name, n, false);
  if (name == "facade_shop") return Facade(name, n, true);
  if (name == "roof_tiles") return RoofTiles(name, n);
  return nullptr;
}

}  // namespace

std::shared_ptr<Texture> MakeTownTexture(const std::string& name, int size) {
  // The floor of 16 keeps the cell sizes n / 4 and n / 8 above zero; the painters divide by them.
  const int n = std::max(16, size);
  static const char* const kNames[] = {"road_normal",     "road_snow",       "road_county",   "pavement_normal",
                                       "pavement_snow",   "pavement_county", "ground_normal", "ground_snow",
                                       "ground_county",   "facade",          "facade_shop",   "roof_tiles"};
  // The check comes before deferring, so an unknown name never reaches the painter. The deferred
  // lambda holds copies of name and n because it can run after this function has returned.
  if (std::find(std::begin(kNames), std::end(kNames), name) == std::end(kNames))
    return Texture::Solid(4, 4, 128, 128, 128);
  // Painted when first drawn (or read): a headless run never pays for it.
  return Texture::Deferred(n, n, [name, n] { return PaintTownTexture(name, n)->pixels(); }, name);
}

// Averages red, green and blue to 0..1 and leaves alpha out. Reading the pixels of a deferred
// picture makes it paint first.
void MeanColour(const Texture& t, float& r, float& g, float& b) {
  double s[3] = {0, 0, 0};
  const auto& px = t.pixels();
  size_t count = px.size() / 4;
  for (size_t i = 0; i < count; ++i)
    for (int k = 0; k < 3; ++k) s[k] += px[i * 4 + static_cast<size_t>(k)];
  // An empty picture divides by 1 instead of 0 and so comes out black.
  double d = count ? static_cast<double>(count) * 255.0 : 1.0;
  r = static_cast<float>(s[0] / d);
  g = static_cast<float>(s[1] / d);
  b = static_cast<float>(s[2] / d);
}

}  // namespace game
