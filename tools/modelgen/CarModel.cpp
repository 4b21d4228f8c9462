#include "tools/modelgen/CarModel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/scenes/LevelTraffic.h"
#include "tools/modelgen/Shapes.h"

namespace modelgen {

using engine::MeshBuilder;
using engine::Model;
namespace Quat = engine::Quat;
namespace Vec = engine::Vec;

namespace {

const Color kGlass{0.13f, 0.18f, 0.24f};
const Color kTrim{0.1f, 0.1f, 0.11f};
const Color kChrome{0.78f, 0.79f, 0.81f};
const Color kPlate{0.95f, 0.85f, 0.2f};
const Color kWell{0.04f, 0.04f, 0.045f};

// The cabin above the belt line: its base from `rear` to `front`, the roof pulled in by the rakes.
struct Cabin {
  float rear, front, base, top, rakeRear, rakeFront;
  float RearAt(float y) const { return rear + rakeRear * (y - base) / (top - base); }
  float FrontAt(float y) const { return front - rakeFront * (y - base) / (top - base); }
  std::vector<Vector2> Outline() const { return {{rear, base}, {front, base}, {front - rakeFront, top}, {rear + rakeRear, top}}; }
};

// A thin pane along the line from `a` to `b` (in the side plane, (z, y)), `width` across the car.
void SlopedPane(MeshBuilder& m, Vector2 a, Vector2 b, float width, float thick, float inset, Color c) {
  const Vector2 d = b - a;
  const float len = glm::length(d);
  Vector2 n = glm::normalize(Vector2(d.y, -d.x));  // outwards for a front-to-top line
  if (n.x * (a.x >= 0.f ? 1.f : -1.f) < 0.f) n = -n;
  const Vector2 mid = (a + b) * 0.5f + n * inset;
  const float tilt = std::atan2(d.x, d.y) * 180.f / kPi;
  static auto unit = Mesh::Box(Vec::one);
  m.Add(*unit, {0.f, mid.y, mid.x}, Quat::Euler(tilt, 0.f, 0.f), {width, len, thick}, c);
}

// Side windows of a cabin, cut in two by the middle pillar (or three for a long one).
void SideWindows(MeshBuilder& glass, const Cabin& c, float halfWidth, int panes) {
  const float y0 = c.base + 0.06f, y1 = c.top - 0.07f, inset = 0.07f, pillar = 0.09f;
  const float zr = c.RearAt(y0) + inset, zf = c.FrontAt(y0) - inset;
  for (int i = 0; i < panes; ++i) {
    float a = zr + (zf - zr) * static_cast<float>(i) / static_cast<float>(panes) + (i > 0 ? pillar * 0.5f : 0.f);
    float b = zr + (zf - zr) * static_cast<float>(i + 1) / static_cast<float>(panes) - (i + 1 < panes ? pillar * 0.5f : 0.f);
    const float top0 = std::max(a, c.RearAt(y1) + inset), top1 = std::min(b, c.FrontAt(y1) - inset);
    if (top1 - top0 < 0.05f) continue;
    std::vector<Vector2> w = {{a, y0}, {b, y0}, {top1, y1}, {top0, y1}};
    glass.Add(*Prism(w, 0, halfWidth - 0.004f, halfWidth + 0.012f), {0, 0, 0}, Quat::identity(), Vec::one, kGlass);
    glass.Add(*Prism(w, 0, -halfWidth - 0.012f, -halfWidth + 0.004f), {0, 0, 0}, Quat::identity(), Vec::one, kGlass);
  }
}

// The windscreen and rear window along the cabin's slopes.
void Screens(MeshBuilder& glass, const Cabin& c, float width, bool rear) {
  const float lo = c.base + 0.05f, hi = c.top - 0.06f;
  SlopedPane(glass, {c.FrontAt(lo), lo}, {c.FrontAt(hi), hi}, width, 0.03f, 0.012f, kGlass);
  if (rear) SlopedPane(glass, {c.RearAt(lo), lo}, {c.RearAt(hi), hi}, width, 0.03f, 0.012f, kGlass);
}

// The side outline of the lower body with the wheel wells cut out of its underside.
std::vector<Vector2> LowerOutline(const std::vector<Vector2>& upper, float hl, float y0, const game::TrafficCarShape& s) {
  std::vector<Vector2> out = {{-hl, y0}};
  const float R = s.radius + 0.07f;
  for (float z : {s.rearAxle, s.frontAxle}) {
    const int steps = 12;
    for (int i = 0; i <= steps; ++i) {
      float a = kPi * (1.f - static_cast<float>(i) / steps);
      out.push_back({z + std::cos(a) * R, std::max(y0, s.radius + std::sin(a) * R)});
    }
  }
  out.push_back({hl, y0});
  out.insert(out.end(), upper.begin(), upper.end());
  return out;
}

// The tyre, the rim, the hub and five spokes that show the wheel turning, of which only what can
// be seen is drawn: the tread is one band smooth round the axle, the tyre's sides, the rim and the
// hub flat faces on each side, each in front of the last, and the spokes boxes through the wheel
// that show only their ends. The whole reaches r across and 0.25 along the axle (the hub).
std::shared_ptr<Mesh> WheelMesh(float r) {
  constexpr int kSides = 12;  // a car's wheel is drawn smaller than a bus's
  const Color tyre{0.07f, 0.07f, 0.07f}, rim{0.62f, 0.63f, 0.66f}, spoke{0.35f, 0.35f, 0.37f};
  MeshBuilder b;
  b.Add(*Lathe({{-0.11f, r, {0.f, 1.f}, tyre}, {0.11f, r, {0.f, 1.f}, tyre}}, kSides), glm::mat4(1.f));
  for (float f : {-1.f, 1.f}) {
    b.Add(*WheelDisc(f * 0.11f, r, kSides, f, tyre), glm::mat4(1.f));
    b.Add(*WheelDisc(f * 0.1175f, r * 0.62f, kSides, f, rim), glm::mat4(1.f));
    b.Add(*WheelDisc(f * 0.125f, r * 0.2f, 8, f, kChrome), glm::mat4(1.f));
  }
  for (int i = 0; i < 5; ++i) {  // spokes, so the turning shows
    float a = 2.f * kPi * static_cast<float>(i) / 5.f;
    b.Add(*CornerBox({0.245f, r * 0.5f, 0.05f}, spoke), {0.f, std::sin(a) * r * 0.33f, std::cos(a) * r * 0.33f},
          Quat::Euler(-a * 180.f / kPi, 0.f, 0.f), Vec::one);
  }
  return b.Build("CarWheel");
}

}  // namespace

Model BuildCarModel(const game::CarKind& k) {
  const game::TrafficCarShape s = game::TrafficShapeOf(k);
  const std::string kind = k.name;
  const float hw = k.width * 0.5f, hl = k.length * 0.5f, H = k.height, y0 = s.clearance;
  MeshBuilder paint, trim;
  const Color white = Color::white();
  float belt = y0 + 0.55f, headY = y0 + 0.33f, tailY = belt - 0.14f;

  if (kind == "van") {
    // One tall box with a short sloping nose and a raked windscreen.
    belt = 1.12f;
    Cabin cab{-hl, hl - 0.42f, belt, H, 0.f, 0.62f};
    std::vector<Vector2> upper = {{hl, y0 + 0.62f}, {hl - 0.42f, belt}, {cab.FrontAt(H - 0.08f), H - 0.08f},
                                  {cab.FrontAt(H - 0.08f) - 0.1f, H}, {-hl + 0.08f, H}, {-hl, H - 0.08f}};
    paint.Add(*Prism(LowerOutline(upper, hl, y0, s), 0, -hw, hw), {0, 0, 0}, Quat::identity(), Vec::one, white);
    Screens(trim, Cabin{cab.rear, cab.front, belt, H - 0.04f, 0.f, 0.6f}, 2.f * hw - 0.2f, false);
    // Cab door windows only; the load space is blind but for the back doors' windows.
    Cabin doors{hl - 1.75f, hl - 0.42f, belt, H - 0.05f, 0.f, 0.6f};
    SideWindows(trim, doors, hw, 1);
    for (float x0 : {-0.8f, 0.12f}) Slab(trim, {x0, 1.35f, -hl - 0.012f}, {x0 + 0.68f, H - 0.2f, -hl + 0.01f}, kGlass);
    for (float side : {-1.f, 1.f}) {  // sliding-door rail and the back doors' seam
      Slab(trim, {std::min(side * hw, side * (hw + 0.015f)), 1.02f, -hl + 0.8f}, {std::max(side * hw, side * (hw + 0.015f)), 1.05f, hl - 1.8f}, kTrim);
    }
    Slab(trim, {-0.012f, y0 + 0.1f, -hl - 0.015f}, {0.012f, H - 0.1f, -hl + 0.01f}, kTrim);
    headY = y0 + 0.45f;
    tailY = 0.95f;
  } else if (kind == "pickup") {
    belt = 1.08f;
    std::vector<Vector2> upper = {{hl, belt - 0.1f}, {hl - 0.12f, belt}, {-hl, belt}};
    paint.Add(*Prism(LowerOutline(upper, hl, y0, s), 0, -hw, hw), {0, 0, 0}, Quat::identity(), Vec::one, white);
    const float cabFront = hl - 0.85f, cabRear = cabFront - 2.0f;
    Cabin cab{cabRear, cabFront, belt, H, 0.06f, 0.42f};
    paint.Add(*Prism(cab.Outline(), 0, -hw + 0.03f, hw - 0.03f), {0, 0, 0}, Quat::identity(), Vec::one, white);
    Screens(trim, cab, 2.f * hw - 0.24f, true);
    SideWindows(trim, cab, hw - 0.03f, 2);
    // Bonnet bulge, the hard-top over the bed a shade darker, its windows, and the bull bar.
    paint.Add(*BevelBox({-hw + 0.25f, belt - 0.01f, cabFront}, {hw - 0.25f, belt + 0.05f, hl - 0.2f}, 0.03f), {0, 0, 0},
              Quat::identity(), Vec::one, white);
    const Color shade(0.85f, 0.85f, 0.85f);
    const float topH = H - 0.15f;
    paint.Add(*BevelBox({-hw + 0.05f, belt, -hl + 0.05f}, {hw - 0.05f, topH, cabRear - 0.04f}, 0.08f), {0, 0, 0},
              Quat::identity(), Vec::one, shade);
    for (float side : {-1.f, 1.f})
      Slab(trim, {std::min(side * (hw - 0.05f), side * (hw - 0.03f)), belt + 0.15f, -hl + 0.3f},
           {std::max(side * (hw - 0.05f), side * (hw - 0.03f)), topH - 0.12f, cabRear - 0.3f}, kGlass);
    Slab(trim, {-hw + 0.25f, belt + 0.15f, -hl + 0.035f}, {hw - 0.25f, topH - 0.12f, -hl + 0.06f}, kGlass);
    Slab(trim, {-hw + 0.15f, y0 + 0.1f, hl + 0.02f}, {hw - 0.15f, y0 + 0.55f, hl + 0.08f}, kTrim);
    for (float x : {-1.f, 1.f}) Slab(trim, {x * 0.55f - 0.04f, y0 + 0.1f, hl + 0.08f}, {x * 0.55f + 0.04f, belt - 0.05f, hl + 0.12f}, kTrim);
    headY = belt - 0.2f;
    tailY = belt - 0.2f;
  } else {
    // Saloon, taxi and hatchback: a low body with a bonnet, and a glass cabin.
    const bool hatch = kind == "hatchback";
    belt = hatch ? y0 + 0.56f : y0 + 0.55f;
    std::vector<Vector2> upper;
    Cabin cab;
    if (hatch) {
      upper = {{hl, y0 + 0.34f}, {hl - 0.2f, belt - 0.02f}, {hl - 0.9f, belt + 0.02f}, {-hl + 0.08f, belt + 0.02f}, {-hl, belt - 0.1f}};
      cab = {-hl + 0.1f, hl - 0.95f, belt, H, 0.22f, 0.62f};
    } else {
      upper = {{hl, y0 + 0.34f}, {hl - 0.25f, belt - 0.04f}, {hl - 1.3f, belt + 0.02f}, {-hl + 0.6f, belt + 0.02f},
               {-hl + 0.12f, belt - 0.02f}, {-hl, belt - 0.12f}};
      cab = {-hl + 0.95f, hl - 1.4f, belt, H, 0.5f, 0.65f};
    }
    paint.Add(*Prism(LowerOutline(upper, hl, y0, s), 0, -hw, hw), {0, 0, 0}, Quat::identity(), Vec::one, white);
    paint.Add(*Prism(cab.Outline(), 0, -hw + 0.07f, hw - 0.07f), {0, 0, 0}, Quat::identity(), Vec::one, white);
    Screens(trim, cab, 2.f * hw - 0.3f, true);
    SideWindows(trim, cab, hw - 0.07f, 2);
    if (kind == "taxi") {
      // Roof sign, and a chequered band along both sides.
      Slab(trim, {-0.36f, H, -0.17f + (cab.RearAt(H) + cab.FrontAt(H)) * 0.5f}, {0.36f, H + 0.05f, 0.17f + (cab.RearAt(H) + cab.FrontAt(H)) * 0.5f}, kTrim);
      trim.Add(*BevelBox({-0.34f, H + 0.05f, -0.15f}, {0.34f, H + 0.22f, 0.15f}, 0.04f),
               {0.f, 0.f, (cab.RearAt(H) + cab.FrontAt(H)) * 0.5f}, Quat::identity(), Vec::one, {0.98f, 0.96f, 0.86f});
      for (float side : {-1.f, 1.f})
        for (int i = 0; i < 14; ++i) {
          const float z = -hl * 0.8f + static_cast<float>(i) * hl * 1.6f / 14.f;
          for (int row = 0; row < 2; ++row) {
            const Color c = (i + row) % 2 ? Color(0.95f, 0.95f, 0.95f) : kTrim;
            const float y = belt - 0.2f + 0.06f * static_cast<float>(row);
            Slab(trim, {std::min(side * hw, side * (hw + 0.01f)), y, z}, {std::max(side * hw, side * (hw + 0.01f)), y + 0.06f, z + hl * 1.6f / 14.f}, c);
          }
        }
    }
  }
  // Wells behind the wheels, bumpers, door handles, mirrors, number plates.
  for (float z : {s.rearAxle, s.frontAxle}) {
    const float R = s.radius + 0.07f;
    Slab(trim, {-hw + 0.12f, s.radius, z - R}, {hw - 0.12f, s.radius + R, z + R}, kWell);
    for (float side : {-1.f, 1.f}) trim.Add(*Arch(side * hw, s.radius, z, R, R + 0.05f, 0.02f, side), {0, 0, 0}, Quat::identity(), Vec::one, kTrim);
  }
  trim.Add(*BevelBox({-hw - 0.01f, y0 - 0.02f, hl - 0.05f}, {hw + 0.01f, y0 + 0.22f, hl + 0.1f}, 0.04f), {0, 0, 0}, Quat::identity(), Vec::one, kTrim);
  trim.Add(*BevelBox({-hw - 0.01f, y0 - 0.02f, -hl - 0.1f}, {hw + 0.01f, y0 + 0.22f, -hl + 0.05f}, 0.04f), {0, 0, 0}, Quat::identity(), Vec::one, kTrim);
  Slab(trim, {-0.26f, y0 + 0.24f, -hl - 0.03f}, {0.26f, y0 + 0.36f, -hl + 0.01f}, kPlate);
  Slab(trim, {-0.3f, y0 + 0.24f, hl - 0.01f}, {0.3f, y0 + 0.32f, hl + 0.03f}, Color(0.94f, 0.94f, 0.94f));
  const float mirrorZ = kind == "van" ? hl - 0.75f : (kind == "pickup" ? hl - 1.0f : (kind == "hatchback" ? hl - 1.0f : hl - 1.45f));
  for (float side : {-1.f, 1.f}) {
    Slab(trim, {std::min(side * hw, side * (hw + 0.16f)), belt + 0.02f, mirrorZ - 0.12f},
         {std::max(side * hw, side * (hw + 0.16f)), belt + 0.16f, mirrorZ}, kTrim);
    for (float dz : {0.3f, -0.65f})
      Slab(trim, {std::min(side * hw, side * (hw + 0.015f)), belt - 0.1f, mirrorZ - dz - 0.3f},
           {std::max(side * hw, side * (hw + 0.015f)), belt - 0.06f, mirrorZ - dz - 0.14f}, kChrome);
  }
  // The grille between the head lamps.
  Slab(trim, {-hw + 0.55f, headY - 0.06f, hl - 0.02f}, {hw - 0.55f, headY + 0.06f, hl + 0.015f}, kTrim);

  auto bodyMesh = paint.Build("CarBody");
  BakeShade(*bodyMesh, y0, 0.8f, 0.7f);
  auto trimMesh = trim.Build("CarTrim");

  Model m;
  m.name = "Car_" + kind;
  const int paintMat = AddMaterial(m, "Paint", white);
  const int trimMat = AddMaterial(m, "Trim", white);
  const int root = AddNode(m, -1, m.name, {0, 0, 0});
  const int body = AddNode(m, root, "Body", {0, 0, 0}, bodyMesh, paintMat);
  AddNode(m, body, "Trim", {0, 0, 0}, trimMesh, trimMat);
  struct Lamp {
    const char* name;
    Vector3 pos, size;
    Color glass;
  };
  const float lampX = hw - 0.3f;
  const Lamp lamps[] = {{"HeadLampL", {-lampX, headY, hl + 0.01f}, {0.36f, 0.14f, 0.05f}, {0.95f, 0.93f, 0.85f}},
                        {"HeadLampR", {lampX, headY, hl + 0.01f}, {0.36f, 0.14f, 0.05f}, {0.95f, 0.93f, 0.85f}},
                        {"RearLampL", {-(hw - 0.2f), tailY, -hl - 0.01f}, {0.28f, 0.16f, 0.05f}, {0.75f, 0.06f, 0.05f}},
                        {"RearLampR", {hw - 0.2f, tailY, -hl - 0.01f}, {0.28f, 0.16f, 0.05f}, {0.75f, 0.06f, 0.05f}}};
  for (const Lamp& l : lamps) {
    MeshBuilder lb;
    lb.Add(*BevelBox(-l.size * 0.5f, l.size * 0.5f, 0.025f), {0, 0, 0}, Quat::identity(), Vec::one, white);
    AddNode(m, body, l.name, l.pos, lb.Build(l.name), AddMaterial(m, l.name, l.glass));
  }
  auto wheel = WheelMesh(s.radius);
  const int wheelMat = AddMaterial(m, "Wheel", white);
  const float tx = s.track * 0.5f;
  AddNode(m, root, "WheelModelFL", {-tx, s.radius, s.frontAxle}, wheel, wheelMat);
  AddNode(m, root, "WheelModelFR", {tx, s.radius, s.frontAxle}, wheel, wheelMat);
  AddNode(m, root, "WheelModelRL", {-tx, s.radius, s.rearAxle}, wheel, wheelMat);
  AddNode(m, root, "WheelModelRR", {tx, s.radius, s.rearAxle}, wheel, wheelMat);
  return m;
}

}  // namespace modelgen
