#include "tools/modelgen/BusModel.h"

#include <algorithm>
#include <cmath>

#include "tools/modelgen/Shapes.h"

namespace modelgen {

using engine::MeshBuilder;
using engine::Model;
using engine::ModelMaterial;
using engine::ModelNode;
using engine::Quaternion;
namespace Quat = engine::Quat;
namespace Vec = engine::Vec;

namespace {

const Color kBlack{0.07f, 0.07f, 0.07f};
const Color kRubber{0.05f, 0.05f, 0.055f};
const Color kGlassTint{0.16f, 0.21f, 0.27f};
const Color kTyre{0.09f, 0.09f, 0.09f};
const Color kRim{0.75f, 0.75f, 0.77f};
const Color kChrome{0.82f, 0.83f, 0.85f};
const Color kDash{0.16f, 0.16f, 0.17f};
const Color kStopRed{0.78f, 0.06f, 0.05f};
const Color kWhite{0.95f, 0.95f, 0.95f};

// A thin slab on one side of the bus (x = side * hw), standing `out` proud of the panel.
void SideSlab(MeshBuilder& b, float side, float hw, float out, float y0, float y1, float z0, float z1, Color c) {
  float x0 = side * hw, x1 = side * (hw + out);
  Slab(b, {std::min(x0, x1), y0, z0}, {std::max(x0, x1), y1, z1}, c);
}

// A pane of glass with a black rubber frame around it, on one side.
void Pane(MeshBuilder& glass, MeshBuilder& body, float side, float hw, float y0, float y1, float z0, float z1) {
  SideSlab(body, side, hw, 0.012f, y0 - 0.05f, y1 + 0.05f, z0 - 0.05f, z1 + 0.05f, kRubber);
  SideSlab(glass, side, hw, 0.02f, y0, y1, z0, z1, kGlassTint);
}

struct Frame {
  float hw, hl, H, floor, cabFront;
  bool school, coach, doubleDeck;
};

// The painted shell: its shape by style, the livery's stripes, bumpers, arches, mirrors.
void Shell(MeshBuilder& b, MeshBuilder& glass, const game::BusSpec& s, const Frame& f) {
  const float hw = f.hw, hl = f.hl, H = f.H, fl = f.floor;
  if (f.school) {
    // Cabin with rounded roof edges, and the bonnet in front of it, a little narrower.
    b.Add(*BevelBox({-hw, fl, -hl}, {hw, H, f.cabFront}, 0.22f), {0, 0, 0}, Quat::identity(), Vec::one, s.colour);
    std::vector<Vector2> bonnet = {{f.cabFront - 0.02f, fl}, {hl, fl}, {hl, 1.2f}, {hl - 0.35f, 1.42f}, {f.cabFront - 0.02f, 1.52f}};
    b.Add(*Prism(bonnet, 0, -hw + 0.16f, hw - 0.16f), {0, 0, 0}, Quat::identity(), Vec::one, s.colour);
    Slab(b, {-0.55f, 0.58f, hl - 0.02f}, {0.55f, 1.15f, hl + 0.03f}, kChrome);  // grille
    for (int i = 0; i < 5; ++i) {
      float y = 0.64f + 0.1f * static_cast<float>(i);
      Slab(b, {-0.5f, y, hl + 0.03f}, {0.5f, y + 0.03f, hl + 0.045f}, kBlack);
    }
    // Roof-colour crown.
    b.Add(*BevelBox({-hw + 0.06f, H - 0.04f, -hl + 0.05f}, {hw - 0.06f, H + 0.04f, f.cabFront - 0.05f}, 0.12f), {0, 0, 0},
          Quat::identity(), Vec::one, s.roof);
  } else if (f.coach) {
    // High floor, raked windscreen, rounded tail.
    std::vector<Vector2> side = {{-hl, fl}, {hl, fl}, {hl, 1.35f}, {hl - 0.42f, H - 0.16f}, {hl - 0.75f, H},
                                 {-hl + 0.35f, H}, {-hl, H - 0.35f}};
    b.Add(*Prism(side, 0, -hw, hw), {0, 0, 0}, Quat::identity(), Vec::one, s.colour);
    b.Add(*BevelBox({-hw + 0.1f, H - 0.02f, -hl + 0.5f}, {hw - 0.1f, H + 0.07f, hl - 1.0f}, 0.1f), {0, 0, 0},
          Quat::identity(), Vec::one, s.roof);
  } else {
    b.Add(*BevelBox({-hw, fl, -hl}, {hw, H, hl}, 0.2f), {0, 0, 0}, Quat::identity(), Vec::one, s.colour);
    b.Add(*BevelBox({-hw + 0.08f, H - 0.03f, -hl + 0.1f}, {hw - 0.08f, H + 0.05f, hl - 0.1f}, 0.1f), {0, 0, 0},
          Quat::identity(), Vec::one, s.roof);
  }

  // Stripes of the livery along both sides, from the tail to the cab.
  const float stripeEnd = f.coach ? hl - 0.5f : f.cabFront;
  for (float side : {-1.f, 1.f}) {
    if (f.coach) {
      SideSlab(b, side, hw, 0.01f, 1.38f, 1.52f, -hl + 0.1f, stripeEnd, s.trim);
      SideSlab(b, side, hw, 0.01f, 0.95f, 1.0f, -hl + 0.1f, stripeEnd, s.trim);
    } else {
      const float lo = f.doubleDeck ? 2.2f : 1.3f;
      SideSlab(b, side, hw, 0.01f, lo, lo + 0.09f, -hl + 0.05f, stripeEnd, s.trim);
      SideSlab(b, side, hw, 0.01f, lo - 0.22f, lo - 0.16f, -hl + 0.05f, stripeEnd, s.trim);
      SideSlab(b, side, hw, 0.01f, 0.82f, 0.88f, -hl + 0.05f, stripeEnd, s.trim);
    }
  }

  // Wheel arches: black half rings round every axle on both sides, and a skirt between them.
  std::vector<float> axles = {s.frontAxle, s.rearAxle};
  for (float z : s.extraRearAxles) axles.push_back(z);
  for (float z : axles) {
    const float r = (z == s.frontAxle ? s.radiusFront : s.radiusRear);
    const float y = s.mountHeight - s.targetPosition * s.suspensionDistance;
    for (float side : {-1.f, 1.f}) b.Add(*Arch(side * hw, y, z, r + 0.05f, r + 0.16f, 0.035f, side), {0, 0, 0},
                                         Quat::identity(), Vec::one, kBlack);
  }
  // Bumpers, black with a chrome edge at the front.
  b.Add(*BevelBox({-hw - 0.03f, 0.3f, hl - 0.04f}, {hw + 0.03f, 0.58f, hl + 0.2f}, 0.06f), {0, 0, 0}, Quat::identity(),
        Vec::one, kBlack);
  Slab(b, {-hw + 0.1f, 0.52f, hl + 0.18f}, {hw - 0.1f, 0.56f, hl + 0.21f}, kChrome);
  b.Add(*BevelBox({-hw - 0.03f, 0.3f, -hl - 0.2f}, {hw + 0.03f, 0.58f, -hl + 0.04f}, 0.06f), {0, 0, 0},
        Quat::identity(), Vec::one, kBlack);

  // Mirrors on arms at the front corners.
  const float mirrorZ = (f.school ? f.cabFront : hl) - 0.15f;
  const float mirrorY = f.coach ? 2.2f : 1.95f;
  for (float side : {-1.f, 1.f}) {
    Slab(b, {std::min(side * hw, side * (hw + 0.3f)), mirrorY + 0.25f, mirrorZ - 0.03f},
         {std::max(side * hw, side * (hw + 0.3f)), mirrorY + 0.29f, mirrorZ + 0.01f}, kBlack);
    Slab(b, {std::min(side * (hw + 0.22f), side * (hw + 0.34f)), mirrorY - 0.2f, mirrorZ - 0.05f},
         {std::max(side * (hw + 0.22f), side * (hw + 0.34f)), mirrorY + 0.28f, mirrorZ + 0.03f}, kBlack);
    SideSlab(glass, side, hw + 0.22f, 0.12f, mirrorY - 0.16f, mirrorY + 0.24f, mirrorZ + 0.03f, mirrorZ + 0.045f, kChrome);
  }
}

// Side windows, windscreen, rear window and doors.
void Windows(MeshBuilder& glass, MeshBuilder& body, const game::BusSpec& s, const Frame& f) {
  const float hw = f.hw, hl = f.hl, H = f.H;
  auto row = [&](float y0, float y1, float z0, float z1, float pitch) {
    int panes = std::max(2, static_cast<int>((z1 - z0) / pitch));
    float step = (z1 - z0) / static_cast<float>(panes);
    for (int i = 0; i < panes; ++i) {
      float a = z0 + step * static_cast<float>(i) + 0.06f, b = a + step - 0.12f;
      for (float side : {-1.f, 1.f}) Pane(glass, body, side, hw, y0, y1, a, b);
    }
  };
  if (f.coach) {
    // The long band of the coach, and luggage doors below the floor between the axles.
    row(1.78f, H - 0.32f, -hl + 0.6f, hl - 1.1f, 1.55f);
    float z0 = s.rearAxle + s.radiusRear + 0.45f, z1 = s.frontAxle - s.radiusFront - 0.4f;
    for (float z : s.extraRearAxles) z0 = std::max(z0, z + s.radiusRear + 0.45f);
    int doors = std::max(1, static_cast<int>((z1 - z0) / 1.6f));
    float w = (z1 - z0) / static_cast<float>(doors);
    for (int i = 0; i < doors; ++i) {
      float a = z0 + w * static_cast<float>(i) + 0.05f, b = a + w - 0.1f;
      for (float side : {-1.f, 1.f}) {
        SideSlab(body, side, hw, 0.008f, 0.55f, 0.58f, a, b, kBlack);
        SideSlab(body, side, hw, 0.008f, 1.28f, 1.31f, a, b, kBlack);
        SideSlab(body, side, hw, 0.008f, 0.55f, 1.31f, a, a + 0.03f, kBlack);
        SideSlab(body, side, hw, 0.008f, 0.55f, 1.31f, b - 0.03f, b, kBlack);
        SideSlab(body, side, hw, 0.012f, 0.9f, 0.96f, (a + b) * 0.5f - 0.15f, (a + b) * 0.5f + 0.15f, kChrome);
      }
    }
    // Raked windscreen: a pane along the slope from the nose to the roof.
    const Vector3 lo(0.f, 1.42f, hl - 0.02f), hi(0.f, H - 0.22f, hl - 0.4f);
    const Vector3 mid = (lo + hi) * 0.5f;
    const float len = glm::length(Vector2(hi.z - lo.z, hi.y - lo.y));
    const float pitch = std::atan2(hi.z - lo.z, hi.y - lo.y) * 57.2957795f;  // leaning back
    static auto unit = Mesh::Box(Vec::one);
    glass.Add(*unit, mid + Vector3(0.f, 0.f, 0.02f), Quat::Euler(pitch, 0.f, 0.f), {2.f * hw - 0.2f, len, 0.03f}, kGlassTint);
    body.Add(*unit, mid + Vector3(0.f, 0.f, 0.01f), Quat::Euler(pitch, 0.f, 0.f), {2.f * hw - 0.08f, len + 0.1f, 0.03f}, kRubber);
    // Entrance door at the front on the kerb side.
    Pane(glass, body, 1.f, hw, 0.7f, H - 0.4f, hl - 1.25f, hl - 0.5f);
  } else {
    const float front = f.school ? f.cabFront : hl;
    if (f.doubleDeck) {
      row(1.25f, 2.05f, -hl + 0.5f, front - 1.4f, 1.1f);
      row(2.62f, H - 0.35f, -hl + 0.4f, front - 0.3f, 1.1f);
      glass.Add(*Mesh::Box({2.f * hw - 0.3f, H - 0.35f - 2.62f, 0.03f}), {0.f, (2.62f + H - 0.35f) * 0.5f, front + 0.012f},
                Quat::identity(), Vec::one, kGlassTint);
    } else {
      row(1.55f, H - 0.45f, -hl + 0.5f, front - 1.15f, 0.95f);
    }
    // Door on the kerb side behind the cab: two leaves, above the wheel arch where they meet it.
    const float doorTop = f.doubleDeck ? 2.05f : H - 0.45f;
    const float archTop = s.mountHeight - s.targetPosition * s.suspensionDistance + s.radiusFront + 0.2f;
    const bool overArch = front - 1.0f < s.frontAxle + s.radiusFront + 0.16f;
    const float doorLo = overArch ? archTop : f.floor + 0.15f;
    Pane(glass, body, 1.f, hw, doorLo, doorTop, front - 1.0f, front - 0.6f);
    Pane(glass, body, 1.f, hw, doorLo, doorTop, front - 0.55f, front - 0.15f);
    // Windscreen and its frame.
    const float wsLo = f.school ? 1.6f : 1.0f, wsHi = f.doubleDeck ? 2.1f : H - 0.38f;
    Slab(body, {-hw + 0.06f, wsLo - 0.06f, front}, {hw - 0.06f, wsHi + 0.06f, front + 0.012f}, kRubber);
    Slab(glass, {-hw + 0.12f, wsLo, front + 0.012f}, {hw - 0.12f, wsHi, front + 0.03f}, kGlassTint);
    Slab(body, {-0.03f, wsLo, front + 0.012f}, {0.03f, wsHi, front + 0.035f}, kRubber);  // centre post
  }
  // Rear window.
  const float rLo = f.doubleDeck ? 2.7f : (f.coach ? 1.9f : 1.7f);
  Slab(body, {-hw + 0.2f, rLo - 0.05f, -hl - 0.012f}, {hw - 0.2f, H - 0.45f, -hl}, kRubber);
  Slab(glass, {-hw + 0.26f, rLo, -hl - 0.03f}, {hw - 0.26f, H - 0.5f, -hl - 0.012f}, kGlassTint);
}

// Sides of the wheel's round parts: as many as the bus shop's turntable, which shows a wheel
// largest, needs for the tyre and rim to look round.
constexpr int kTyreSides = 16, kRimSides = 16, kHubSides = 8;

// The tyre 0.34 wide with its black sidewalls, the rim, the chrome hub, eight nuts that show the
// wheel turning and tread blocks across the tyre that show it rolling. Only what can be seen is
// drawn: the tread is one band, smooth round the axle; the sidewalls, rim and hub are flat faces
// on each side, each in front of the last; the nuts are boxes through the wheel that show only
// their ends; of each tread block only the face standing on the tyre shows. The whole reaches
// r + 0.01 (the tread) across and 0.42 along the axle (the nuts).
std::shared_ptr<Mesh> WheelMesh(float r) {
  MeshBuilder b;
  const float tread = 0.17f, rim = 0.185f, hub = 0.2f;
  b.Add(*Lathe({{-tread, r, {0.f, 1.f}, kTyre}, {tread, r, {0.f, 1.f}, kTyre}}, kTyreSides), glm::mat4(1.f));
  for (float f : {-1.f, 1.f}) {
    b.Add(*WheelDisc(f * tread, r, kTyreSides, f, kRubber), glm::mat4(1.f));
    b.Add(*WheelDisc(f * rim, r * 0.6f, kRimSides, f, kRim), glm::mat4(1.f));
    b.Add(*WheelDisc(f * hub, r * 0.22f, kHubSides, f, kChrome), glm::mat4(1.f));
  }
  // Wheel nuts round the hub, so the turning shows.
  for (int i = 0; i < 8; ++i) {
    float a = 6.2831853f * static_cast<float>(i) / 8.f;
    b.Add(*CornerBox({0.42f, 0.05f, 0.05f}, kBlack), {0.f, std::sin(a) * r * 0.36f, std::cos(a) * r * 0.36f},
          Quat::identity(), Vec::one);
  }
  // Tread blocks across the tyre, standing 1 cm proud of it.
  Mesh blocks;
  for (int i = 0; i < 24; ++i) {
    float a = 6.2831853f * static_cast<float>(i) / 24.f;
    const Vector3 radial(0.f, std::sin(a), std::cos(a)), along(0.f, std::cos(a), -std::sin(a));
    const uint32_t first = static_cast<uint32_t>(blocks.vertices.size());
    for (Vector2 corner : {Vector2(-1.f, -1.f), Vector2(1.f, -1.f), Vector2(1.f, 1.f), Vector2(-1.f, 1.f)}) {
      blocks.vertices.push_back(radial * (r + 0.01f) + along * (0.035f * corner.y) + Vector3(0.15f * corner.x, 0.f, 0.f));
      blocks.normals.push_back(radial);
      blocks.uv.push_back((corner + 1.f) * 0.5f);
      blocks.colors.push_back(kRubber);
    }
    blocks.triangles.insert(blocks.triangles.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
  }
  blocks.OrientToNormals();
  b.Add(blocks, glm::mat4(1.f));
  return b.Build("Wheel");
}

// The roof faces the sun square on: a livery's near-white roof is painted a shade darker, so the
// high sun of the shop and of a clear day leaves it shaded rather than a flat white patch. The
// hue stays; coloured roofs keep their colour.
Color RoofPaint(Color c) {
  const float top = std::max({c.r, c.g, c.b});
  constexpr float kBrightest = 0.74f;
  if (std::min({c.r, c.g, c.b}) < 0.7f || top <= kBrightest) return c;
  const float k = kBrightest / top;
  return Color(c.r * k, c.g * k, c.b * k);
}

}  // namespace

Model BuildBusModel(const game::BusSpec& spec, const std::string& name) {
  game::BusSpec s = spec;
  s.roof = RoofPaint(spec.roof);
  Frame f;
  f.hw = s.width * 0.5f;
  f.hl = s.length * 0.5f;
  f.H = s.height;
  f.floor = 0.45f;
  f.school = s.style == "school";
  f.coach = s.style == "coach";
  f.doubleDeck = s.decks >= 2;
  f.cabFront = f.hl - (f.school ? 1.3f : 0.f);

  Model m;
  m.name = name;
  const int paint = AddMaterial(m, "Paint", Color::white());
  const int glassMat = AddMaterial(m, "Glass", Color::white());

  MeshBuilder body, glass;
  Shell(body, glass, s, f);
  Windows(glass, body, s, f);
  // Sign panels where the school bus's lettering goes.
  if (f.school) {
    Slab(body, {-0.92f, f.H - 0.4f, f.cabFront}, {0.92f, f.H - 0.05f, f.cabFront + 0.05f}, s.roof);
    Slab(body, {-0.92f, f.H - 0.4f, -f.hl - 0.05f}, {0.92f, f.H - 0.05f, -f.hl}, s.roof);
  }
  auto bodyMesh = body.Build("BusBody");
  BakeShade(*bodyMesh, 0.3f, 1.4f, 0.62f);
  auto glassMesh = glass.Build("BusGlass");

  const int root = AddNode(m, -1, name, {0, 0, 0});
  const int chassis = AddNode(m, root, "Chassis", {0, 0, 0}, bodyMesh, paint);
  AddNode(m, chassis, "Glass", {0, 0, 0}, glassMesh, glassMat);

  // The cab: dashboard across the front, the steering wheel on the left.
  {
    const float front = f.school ? f.cabFront : f.hl;
    const float dashY = f.coach ? 1.55f : (f.school ? 1.35f : 0.95f);
    MeshBuilder d;
    Slab(d, {-f.hw + 0.12f, dashY - 0.25f, front - 0.55f}, {f.hw - 0.12f, dashY, front - 0.05f}, kDash);
    Slab(d, {-f.hw + 0.3f, dashY, front - 0.5f}, {-f.hw + 1.1f, dashY + 0.12f, front - 0.3f}, kBlack);  // instrument hood
    Slab(d, {-f.hw + 0.4f, dashY + 0.02f, front - 0.31f}, {-f.hw + 1.0f, dashY + 0.1f, front - 0.3f}, Color(0.2f, 0.55f, 0.75f));
    AddNode(m, chassis, "Dashboard", {0, 0, 0}, d.Build("Dashboard"), paint);
    MeshBuilder w;
    w.Add(*Mesh::Cylinder(0.22f, 0.04f, 20), {0, 0, 0}, Quat::Euler(90, 0, 0), Vec::one, kBlack);
    w.Add(*Mesh::Cylinder(0.05f, 0.06f, 10), {0, 0, 0}, Quat::Euler(90, 0, 0), Vec::one, kRim);
    w.Add(*Mesh::Box({0.42f, 0.04f, 0.05f}), {0, 0, -0.01f}, Quat::identity(), Vec::one, kRim);
    AddNode(m, root, "SteeringWheel", {-f.hw + 0.65f, dashY + 0.1f, front - 0.7f}, w.Build("SteeringWheel"), paint,
            Quat::Euler(-25.f, 0.f, 0.f));
  }

  // Lamps: each with its own glass so each can glow on its own.
  const float lampZ = f.hl + 0.03f, headY = f.school ? 1.0f : 0.85f;
  struct LampDef {
    const char* name;
    Vector3 pos, size;
    Color glass;
  };
  const LampDef lamps[] = {
      {"HeadLampL", {-(f.school ? f.hw - 0.45f : f.hw - 0.35f), headY, lampZ}, {0.36f, 0.24f, 0.06f}, {0.92f, 0.92f, 0.85f}},
      {"HeadLampR", {(f.school ? f.hw - 0.45f : f.hw - 0.35f), headY, lampZ}, {0.36f, 0.24f, 0.06f}, {0.92f, 0.92f, 0.85f}},
      {"IndicatorR", {f.hw - 0.14f, 1.25f, -f.hl - 0.03f}, {0.2f, 0.2f, 0.06f}, {0.55f, 0.3f, 0.05f}},
      {"IndicatorL", {-f.hw + 0.14f, 1.25f, -f.hl - 0.03f}, {0.2f, 0.2f, 0.06f}, {0.55f, 0.3f, 0.05f}},
      {"RearLampR", {f.hw - 0.4f, 0.95f, -f.hl - 0.03f}, {0.3f, 0.22f, 0.06f}, {0.45f, 0.05f, 0.05f}},
      {"RearLampL", {-f.hw + 0.4f, 0.95f, -f.hl - 0.03f}, {0.3f, 0.22f, 0.06f}, {0.45f, 0.05f, 0.05f}},
  };
  for (const LampDef& l : lamps) {
    MeshBuilder lb;
    lb.Add(*BevelBox(-l.size * 0.5f, l.size * 0.5f, 0.03f), {0, 0, 0}, Quat::identity(), Vec::one, Color::white());
    Slab(lb, {-l.size.x * 0.5f - 0.02f, -l.size.y * 0.5f - 0.02f, -0.035f},
         {l.size.x * 0.5f + 0.02f, l.size.y * 0.5f + 0.02f, -0.02f}, kBlack);  // bezel, tinted by the glass
    const int mat = AddMaterial(m, l.name, l.glass);
    AddNode(m, chassis, l.name, l.pos, lb.Build(l.name), mat);
  }
  if (f.school) {
    AddNode(m, chassis, "SignFront", {0.f, f.H - 0.22f, f.cabFront + 0.055f}, nullptr, -1, Quat::identity(), {1.7f, 0.28f, 1.f});
    AddNode(m, chassis, "SignRear", {0.f, f.H - 0.22f, -f.hl - 0.055f}, nullptr, -1, Quat::Euler(0.f, 180.f, 0.f),
            {1.7f, 0.28f, 1.f});
    // The stop arm folded against the driver's side, behind the cab window.
    MeshBuilder sb;
    sb.Add(*Plate(8, 0.24f, 0.025f), {0, 0, 0}, Quat::identity(), Vec::one, kStopRed);
    sb.Add(*Plate(8, 0.2f, 0.03f), {0, 0, 0}, Quat::identity(), Vec::one, kWhite);
    sb.Add(*Plate(8, 0.185f, 0.035f), {0, 0, 0}, Quat::identity(), Vec::one, kStopRed);
    Slab(sb, {-0.02f, -0.03f, 0.2f}, {0.02f, 0.03f, 0.5f}, kBlack);
    AddNode(m, chassis, "StopArm", {-f.hw - 0.04f, 1.55f, f.cabFront - 1.1f}, sb.Build("StopArm"), paint);
  }
  {
    const float front = f.school ? f.cabFront : f.hl;
    const float baseY = f.school ? 1.65f : (f.coach ? 1.5f : 1.05f);
    MeshBuilder wb;
    Slab(wb, {0.f, -0.02f, 0.f}, {0.9f, 0.02f, 0.03f}, kBlack);
    AddNode(m, chassis, "Wiper", {-0.15f, baseY, front + (f.coach ? 0.0f : 0.04f)}, wb.Build("WiperBlade"), paint,
            Quat::Euler(0.f, 0.f, 50.f));
  }

  // Wheels where they stand at rest.
  const float restY = s.mountHeight - s.targetPosition * s.suspensionDistance;
  const float tx = s.track * 0.5f;
  auto front = WheelMesh(s.radiusFront), rear = WheelMesh(s.radiusRear);
  AddNode(m, root, "WheelModelFL", {-tx, restY, s.frontAxle}, front, paint);
  AddNode(m, root, "WheelModelFR", {tx, restY, s.frontAxle}, front, paint);
  AddNode(m, root, "WheelModelRL", {-tx, restY, s.rearAxle}, rear, paint);
  AddNode(m, root, "WheelModelRR", {tx, restY, s.rearAxle}, rear, paint);
  for (size_t i = 0; i < s.extraRearAxles.size(); ++i) {
    AddNode(m, root, "WheelModelExtra" + std::to_string(i) + "L", {-tx, restY, s.extraRearAxles[i]}, rear, paint);
    AddNode(m, root, "WheelModelExtra" + std::to_string(i) + "R", {tx, restY, s.extraRearAxles[i]}, rear, paint);
  }
  return m;
}

}  // namespace modelgen
