#include "game/scenes/TownTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace game {
using namespace engine;

namespace {

uint32_t Hash(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
float Rand(int x, int y, uint32_t seed) { return static_cast<float>(Hash(x, y, seed) & 0xffffff) / 16777215.f; }

// Value noise that wraps at `period`, so the picture tiles without a seam.
float Noise(float x, float y, int period, uint32_t seed) {
  int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  auto w = [period](int v) { return ((v % period) + period) % period; };
  float a = Rand(w(x0), w(y0), seed), b = Rand(w(x0 + 1), w(y0), seed);
  float c = Rand(w(x0), w(y0 + 1), seed), d = Rand(w(x0 + 1), w(y0 + 1), seed);
  float sx = fx * fx * (3.f - 2.f * fx), sy = fy * fy * (3.f - 2.f * fy);
  return (a + (b - a) * sx) * (1.f - sy) + (c + (d - c) * sx) * sy;
}

// Fractal noise 0..1 over a tile of `size` pixels.
float Fbm(int px, int py, int size, int baseCells, uint32_t seed) {
  float sum = 0.f, amp = 0.5f, norm = 0.f;
  int cells = baseCells;
  for (int o = 0; o < 4; ++o) {
    float s = static_cast<float>(cells) / static_cast<float>(size);
    sum += Noise(static_cast<float>(px) * s, static_cast<float>(py) * s, cells, seed + static_cast<uint32_t>(o)) * amp;
    norm += amp;
    amp *= 0.5f;
    cells *= 2;
  }
  return sum / norm;
}

struct Rgb {
  float r, g, b;
};
Rgb Mix(Rgb a, Rgb b, float t) {
  t = std::clamp(t, 0.f, 1.f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb Scale(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }

template <class F>
std::shared_ptr<Texture> Paint(const std::string& name, int size, F pixel) {
  std::vector<uint8_t> px(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      Rgb c = pixel(x, y);
      size_t i = (static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4;
      px[i] = static_cast<uint8_t>(std::clamp(c.r, 0.f, 1.f) * 255.f + 0.5f);
      px[i + 1] = static_cast<uint8_t>(std::clamp(c.g, 0.f, 1.f) * 255.f + 0.5f);
      px[i + 2] = static_cast<uint8_t>(std::clamp(c.b, 0.f, 1.f) * 255.f + 0.5f);
      px[i + 3] = 255;
    }
  return std::make_shared<Texture>(size, size, std::move(px), name);
}

std::shared_ptr<Texture> Asphalt(const std::string& name, int n) {
  return Paint(name, n, [n](int x, int y) {
    float f = Fbm(x, y, n, 8, 11);
    float grit = Rand(x, y, 7) > 0.93f ? 0.08f : 0.f;
    float v = 0.25f + (f - 0.5f) * 0.12f + grit;
    return Rgb{v, v, v * 1.04f};
  });
}

std::shared_ptr<Texture> SnowyRoad(const std::string& name, int n) {
  return Paint(name, n, [n](int x, int y) {
    float f = Fbm(x, y, n, 8, 21);
    // Two tyre tracks through packed snow, running along the texture's v.
    float u = static_cast<float>(x) / static_cast<float>(n);
    auto track = [](float d) { return std::exp(-d * d * 1800.f); };
    float t = std::max({track(u - 0.2f), track(u - 0.38f), track(u - 0.62f), track(u - 0.8f)}) * (0.6f + 0.4f * f);
    Rgb snow = Mix({0.86f, 0.88f, 0.92f}, {0.96f, 0.97f, 1.f}, f);
    Rgb slush = Mix({0.55f, 0.56f, 0.6f}, {0.66f, 0.67f, 0.71f}, f);
    return Mix(snow, slush, t * 0.7f);
  });
}

std::shared_ptr<Texture> Gravel(const std::string& name, int n) {
  return Paint(name, n, [n](int x, int y) {
    float f = Fbm(x, y, n, 16, 31);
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
  return Paint(name, n, [=](int x, int y) {
    int cell = n / tiles;
    int tx = x / cell, ty = y / cell;
    int lx = x % cell, ly = y % cell;
    float f = Fbm(x, y, n, 16, seed);
    Rgb c = Scale(slab, 1.f + (Rand(tx, ty, seed + 5) - 0.5f) * vary + (f - 0.5f) * 0.12f);
    if (lx < 2 || ly < 2) c = grout;
    return c;
  });
}

std::shared_ptr<Texture> Grass(const std::string& name, int n, Rgb dark, Rgb light, uint32_t seed) {
  return Paint(name, n, [=](int x, int y) {
    float f = Fbm(x, y, n, 8, seed);
    float blade = Rand(x, y, seed + 3);
    Rgb c = Mix(dark, light, f);
    if (blade > 0.9f) c = Scale(c, 1.12f);
    if (blade < 0.06f) c = Scale(c, 0.85f);
    return c;
  });
}

// Walls with a grid of windows; one tile is one floor of one bay (the UVs count metres / 3).
std::shared_ptr<Texture> Facade(const std::string& name, int n, bool shopfront) {
  return Paint(name, n, [=](int x, int y) {
    float u = static_cast<float>(x) / static_cast<float>(n), v = static_cast<float>(y) / static_cast<float>(n);
    float f = Fbm(x, y, n, 8, 41);
    Rgb wall = Scale({0.92f, 0.9f, 0.86f}, 0.94f + f * 0.1f);
    bool win = shopfront ? (u > 0.08f && u < 0.92f && v > 0.3f && v < 0.85f)
                         : (u > 0.25f && u < 0.75f && v > 0.3f && v < 0.78f);
    bool frame = shopfront ? (u > 0.05f && u < 0.95f && v > 0.27f && v < 0.88f)
                           : (u > 0.22f && u < 0.78f && v > 0.27f && v < 0.81f);
    if (win) {
      // Sky reflected in the glass: lighter towards the top of the pane.
      float k = shopfront ? (v - 0.3f) / 0.55f : (v - 0.3f) / 0.48f;
      Rgb glass = Mix({0.16f, 0.22f, 0.3f}, {0.42f, 0.55f, 0.68f}, k);
      if (std::fabs(u - 0.5f) < 0.015f) glass = {0.85f, 0.85f, 0.85f};
      return glass;
    }
    if (frame) return Rgb{0.97f, 0.97f, 0.97f};
    if (!shopfront && v < 0.06f) return Scale(wall, 0.8f);  // floor band
    return wall;
  });
}

std::shared_ptr<Texture> RoofTiles(const std::string& name, int n) {
  return Paint(name, n, [n](int x, int y) {
    int rows = 8;
    int cell = n / rows;
    int row = y / cell;
    int lx = (x + (row % 2) * cell / 2) % cell, ly = y % cell;
    float f = Fbm(x, y, n, 8, 51);
    float k = 0.9f + 0.2f * Rand((x + (row % 2) * cell / 2) / cell, row, 53) + (f - 0.5f) * 0.1f;
    if (ly < 2) k *= 0.6f;
    if (lx < 1) k *= 0.8f;
    return Rgb{k, k, k};
  });
}

}  // namespace

std::shared_ptr<Texture> MakeTownTexture(const std::string& name, int size) {
  const int n = std::max(16, size);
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
  return Texture::Solid(4, 4, 128, 128, 128);
}

void MeanColour(const Texture& t, float& r, float& g, float& b) {
  double s[3] = {0, 0, 0};
  const auto& px = t.pixels();
  size_t count = px.size() / 4;
  for (size_t i = 0; i < count; ++i)
    for (int k = 0; k < 3; ++k) s[k] += px[i * 4 + static_cast<size_t>(k)];
  double d = count ? static_cast<double>(count) * 255.0 : 1.0;
  r = static_cast<float>(s[0] / d);
  g = static_cast<float>(s[1] / d);
  b = static_cast<float>(s[2] / d);
}

}  // namespace game
