#include "tools/modelgen/SignalModel.h"

#include <cmath>
#include <vector>

#include "tools/modelgen/Shapes.h"

namespace modelgen {

using engine::MeshBuilder;
using engine::Model;
namespace Quat = engine::Quat;
namespace Vec = engine::Vec;

namespace {

const Color kHousing{0.09f, 0.1f, 0.11f};
const Color kDarkLens{0.13f, 0.12f, 0.12f};
const Color kWhite{0.92f, 0.92f, 0.9f};

// A hood over a lamp facing +z: the upper part of a ring round (x, y), from z0 out to z1.
void Hood(MeshBuilder& b, float x, float y, float inner, float outer, float z0, float z1) {
  std::vector<Vector2> outline;
  const int steps = 12;
  const float from = -0.15f * kPi, to = 1.15f * kPi;
  for (int i = 0; i <= steps; ++i) {
    float a = from + (to - from) * static_cast<float>(i) / steps;
    outline.push_back({x + std::cos(a) * outer, y + std::sin(a) * outer});
  }
  for (int i = steps; i >= 0; --i) {
    float a = from + (to - from) * static_cast<float>(i) / steps;
    outline.push_back({x + std::cos(a) * inner, y + std::sin(a) * inner});
  }
  b.Add(*Prism(outline, 2, z0, z1), {0, 0, 0}, Quat::identity(), Vec::one, kHousing);
}

// Glass facing +z with a rim round it.
void Lens(MeshBuilder& b, float x, float y, float z, float r, Color glass) {
  const auto face = Quat::Euler(90.f, 0.f, 0.f);
  b.Add(*Mesh::Cylinder(r + 0.025f, 0.02f, 20), {x, y, z - 0.005f}, face, Vec::one, Color(0.2f, 0.2f, 0.21f));
  b.Add(*Mesh::Cylinder(r, 0.03f, 20), {x, y, z}, face, Vec::one, glass);
}

std::shared_ptr<Mesh> SignalHead() {
  MeshBuilder b;
  // Backplate with its white edge, the housing with rounded corners.
  b.Add(*BevelBox({-0.49f, -0.95f, -0.22f}, {0.49f, 0.95f, -0.18f}, 0.12f), {0, 0, 0}, Quat::identity(), Vec::one, kWhite);
  b.Add(*BevelBox({-0.45f, -0.91f, -0.195f}, {0.45f, 0.91f, -0.145f}, 0.1f), {0, 0, 0}, Quat::identity(), Vec::one, kHousing);
  b.Add(*BevelBox({-0.28f, -0.78f, -0.17f}, {0.28f, 0.78f, 0.17f}, 0.08f), {0, 0, 0}, Quat::identity(), Vec::one, kHousing);
  const float ys[3] = {0.5f, 0.f, -0.5f};
  const Color glass[3] = {Color(0.25f, 0.05f, 0.04f), Color(0.22f, 0.16f, 0.05f), Color(0.04f, 0.2f, 0.08f)};
  for (int i = 0; i < 3; ++i) {
    Lens(b, 0.f, ys[i], 0.175f, 0.2f, glass[i]);
    Hood(b, 0.f, ys[i], 0.215f, 0.24f, 0.17f, 0.4f);
  }
  // The arrow lamp's box to the right of the head as traffic sees it (local -x), and its bracket.
  b.Add(*BevelBox({-0.76f, -0.71f, -0.15f}, {-0.34f, -0.29f, 0.15f}, 0.05f), {0, 0, 0}, Quat::identity(), Vec::one, kHousing);
  Lens(b, -0.55f, -0.5f, 0.155f, 0.17f, kDarkLens);
  Hood(b, -0.55f, -0.5f, 0.185f, 0.205f, 0.15f, 0.33f);
  // Mounting brackets at the top and bottom of the back.
  for (float y : {0.7f, -0.7f}) Slab(b, {-0.08f, y - 0.05f, -0.32f}, {0.08f, y + 0.05f, -0.2f}, Color(0.45f, 0.47f, 0.5f));
  return b.Build("SignalHead");
}

std::shared_ptr<Mesh> CrossingPost() {
  MeshBuilder b;
  // The cabinet the barrier turns on, with a door seam and a rounded top.
  b.Add(*BevelBox({-0.175f, 0.f, -0.175f}, {0.175f, 1.0f, 0.175f}, 0.06f), {0, 0, 0}, Quat::identity(), Vec::one, kWhite);
  Slab(b, {-0.12f, 0.1f, 0.175f}, {0.12f, 0.12f, 0.18f}, kHousing);
  Slab(b, {-0.2f, 0.f, -0.2f}, {0.2f, 0.06f, 0.2f}, Color(0.4f, 0.4f, 0.42f));
  // The lamp mast behind it, on a foot, banded black and white, with the cross sign on top.
  const Vector3 mast(-0.7f, 0.f, 0.f);
  b.Add(*Mesh::Cylinder(0.2f, 0.2f, 14), mast + Vector3(0, 0.1f, 0), Quat::identity(), Vec::one, Color(0.4f, 0.4f, 0.42f));
  for (int i = 0; i < 6; ++i) {
    const float y0 = 0.2f + 0.7f * static_cast<float>(i);
    b.Add(*Mesh::Cylinder(0.09f, 0.7f, 12), mast + Vector3(0, y0 + 0.35f, 0), Quat::identity(), Vec::one,
          i % 2 ? kHousing : kWhite);
  }
  for (float roll : {35.f, -35.f}) {
    b.Add(*Mesh::Box({1.56f, 0.3f, 0.03f}), mast + Vector3(0, 4.35f, 0.09f), Quat::Euler(0.f, 0.f, roll), Vec::one, kHousing);
    b.Add(*Mesh::Box({1.5f, 0.24f, 0.04f}), mast + Vector3(0, 4.35f, 0.1f), Quat::Euler(0.f, 0.f, roll), Vec::one,
          Color(0.95f, 0.95f, 0.95f));
  }
  // Two lamp pairs on their backboards, each glass under a hood; a bell between them.
  for (float y : {3.3f, 1.9f}) {
    b.Add(*BevelBox({-0.625f, -0.275f, -0.01f}, {0.625f, 0.275f, 0.21f}, 0.1f), mast + Vector3(0, y, 0), Quat::identity(),
          Vec::one, kHousing);
    for (float x : {-0.32f, 0.32f}) {
      Lens(b, mast.x + x, y, 0.215f, 0.19f, kDarkLens);
      Hood(b, mast.x + x, y, 0.205f, 0.225f, 0.21f, 0.4f);
    }
  }
  b.Add(*Mesh::Cylinder(0.16f, 0.14f, 14), mast + Vector3(0, 2.62f, 0.1f), Quat::Euler(90.f, 0.f, 0.f), Vec::one, kHousing);
  return b.Build("CrossingPost");
}

// The crossing barrier's arm, turning about the z axis at the origin: a tapered boom in red and
// white bands out along +x to its tip, a counterweight on a short tail behind the hub, the hub on
// its bearing plate. Level with the hub and the same above and below, so it looks right from either
// side of the road (the game turns one barrier's mount over).
std::shared_ptr<Mesh> BarrierArm() {
  MeshBuilder b;
  const Color red(0.86f, 0.08f, 0.07f), white(0.95f, 0.95f, 0.95f), steel(0.3f, 0.3f, 0.32f);
  const float from = 0.22f, to = game::kModelledBarrierArmLength;
  const int bands = 7;
  for (int i = 0; i < bands; ++i) {
    const float x0 = from + (to - from) * static_cast<float>(i) / bands;
    const float x1 = from + (to - from) * static_cast<float>(i + 1) / bands;
    const float t = (x0 + x1) * 0.5f / to;
    const float h = 0.09f - 0.03f * t, d = 0.055f - 0.015f * t;  // half height and half depth, thinner out to the tip
    b.Add(*BevelBox({x0, -h, -d}, {x1, h, d}, 0.015f), {0, 0, 0}, Quat::identity(), Vec::one, i % 2 ? white : red);
  }
  // A red cap on the tip, and three small reflectors along each face of the boom.
  b.Add(*BevelBox({to, -0.065f, -0.045f}, {to + 0.06f, 0.065f, 0.045f}, 0.02f), {0, 0, 0}, Quat::identity(), Vec::one, red);
  for (float x : {1.2f, 2.3f, 3.4f})
    for (float side : {-1.f, 1.f})
      b.Add(*Mesh::Cylinder(0.035f, 0.01f, 10), {x, 0.f, side * 0.058f}, Quat::Euler(90.f, 0.f, 0.f), Vec::one,
            Color(0.7f, 0.05f, 0.04f));
  // The hub's bearing plate, the hub and its cap.
  b.Add(*BevelBox({-0.2f, -0.2f, -0.1f}, {0.2f, 0.2f, 0.1f}, 0.05f), {0, 0, 0}, Quat::identity(), Vec::one, Color(0.92f, 0.92f, 0.9f));
  b.Add(*Mesh::Cylinder(0.16f, 0.3f, 16), {0, 0, 0}, Quat::Euler(90.f, 0.f, 0.f), Vec::one, steel);
  b.Add(*Mesh::Cylinder(0.07f, 0.36f, 12), {0, 0, 0}, Quat::Euler(90.f, 0.f, 0.f), Vec::one, Color(0.6f, 0.6f, 0.62f));
  // The tail with the counterweight: two flat bars to a bevelled block.
  for (float side : {-1.f, 1.f}) Slab(b, {-0.62f, -0.05f, side * 0.075f - 0.015f}, {-0.1f, 0.05f, side * 0.075f + 0.015f}, steel);
  b.Add(*BevelBox({-0.95f, -0.17f, -0.14f}, {-0.6f, 0.17f, 0.14f}, 0.05f), {0, 0, 0}, Quat::identity(), Vec::one,
        Color(0.2f, 0.2f, 0.22f));
  return b.Build("BarrierArm");
}

}  // namespace

Model BuildSignalModel() {
  return PartsModel("Signals", {{"SignalHead", SignalHead()}, {"CrossingPost", CrossingPost()}, {"BarrierArm", BarrierArm()}});
}

}  // namespace modelgen
