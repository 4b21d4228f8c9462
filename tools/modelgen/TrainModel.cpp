/*
 * Builds the train's two meshes out of boxes, prisms and cylinders and returns them as one model.
 * Locomotive and Carriage each add a body and lay thin details over its sides, then share Bogies
 * for the running gear and WindowBand for the glass. Shading is baked last, over the whole built
 * mesh. Details on the same wall stand out by slightly different amounts, and that order decides
 * which one is seen.
 */
#include "tools/modelgen/TrainModel.h"

#include "tools/modelgen/Shapes.h"

namespace modelgen {

using engine::MeshBuilder;
using engine::Model;
namespace Quat = engine::Quat;
namespace Vec = engine::Vec;

namespace {

const Color kDark{0.1f, 0.1f, 0.12f};
const Color kGlass{0.18f, 0.25f, 0.32f};
const Color kRoof{0.55f, 0.56f, 0.58f};
const Color kSteel{0.4f, 0.41f, 0.43f};

// `len` is the vehicle's length; the bogies sit 2.5 in from each end, at z = -2.5 and -13.5 for a
// length of 16.
void Bogies(MeshBuilder& b, float len) {
  for (float z : {-2.5f, -len + 2.5f}) {
    Slab(b, {-1.2f, 0.35f, z - 1.6f}, {1.2f, 0.95f, z + 1.6f}, kDark);
    for (float side : {-1.f, 1.f}) Slab(b, {side * 1.25f - 0.05f, 0.45f, z - 1.4f}, {side * 1.25f + 0.05f, 0.75f, z + 1.4f}, kSteel);
    for (float dz : {-0.9f, 0.9f})
      for (float x : {-0.72f, 0.72f})
        b.Add(*Mesh::Cylinder(0.45f, 0.15f, 16), {x, 0.5f, z + dz}, Quat::Euler(0.f, 0.f, 90.f), Vec::one, kDark);
  }
  // Buffers and the coupling at both ends.
  for (float z : {0.f, -len})
    for (float x : {-0.9f, 0.9f}) {
      // The buffer's centre lies half its length beyond the end, so it starts flush with the body
      // and reaches 0.35 out.
      const float out = z == 0.f ? 0.35f : -0.35f;
      b.Add(*Mesh::Cylinder(0.16f, 0.35f, 10), {x, 1.25f, z + out * 0.5f}, Quat::Euler(90.f, 0.f, 0.f), Vec::one, kDark);
    }
}

// Windows along both sides from `z0` back to `z1`, each `w` long with `gap` between.
void WindowBand(MeshBuilder& b, float z0, float z1, float y0, float y1, float w, float gap) {
  // A window is placed only if it fits whole before `z1`. From -2.8 to -15.4 with 1.6 windows and
  // 0.3 gaps that makes six a side, the last ending at -13.9. `w + gap` must be above zero or the
  // loop does not end.
  for (float z = z0; z - w > z1; z -= w + gap)
    for (float side : {-1.f, 1.f}) {
      const float x = side * 1.5f;
      // The frame stands 0.015 out and the glass 0.03, so the glass shows in front. The min and
      // max keep Slab's corners in order on the -x side.
      Slab(b, {std::min(x, x + side * 0.015f), y0 - 0.06f, z - w - 0.06f}, {std::max(x, x + side * 0.015f), y1 + 0.06f, z + 0.06f}, kDark);
      Slab(b, {std::min(x, x + side * 0.03f), y0, z - w}, {std::max(x, x + side * 0.03f), y1, z}, kGlass);
    }
}

std::shared_ptr<Mesh> Locomotive() {
  MeshBuilder b;
  const float len = 16.f;
  const Color red{0.78f, 0.12f, 0.1f}, yellow{1.f, 0.78f, 0.1f};
  // Points are (z, y), from the rear bottom corner forward and up over the nose.
  std::vector<Vector2> side = {{-len, 1.0f}, {0.f, 1.0f}, {0.f, 2.3f}, {-0.95f, 4.05f}, {-1.5f, 4.3f}, {-len + 0.2f, 4.3f}, {-len, 4.1f}};
  b.Add(*Prism(side, 0, -1.5f, 1.5f), {0, 0, 0}, Quat::identity(), Vec::one, red);
  for (float s : {-1.f, 1.f}) {
    Slab(b, {std::min(s * 1.5f, s * 1.52f), 1.5f, -len + 0.3f}, {std::max(s * 1.5f, s * 1.52f), 1.85f, -0.2f}, yellow);
    Slab(b, {std::min(s * 1.5f, s * 1.52f), 1.95f, -len + 0.3f}, {std::max(s * 1.5f, s * 1.52f), 2.0f, -0.2f}, yellow);
  }
  Slab(b, {-1.45f, 1.1f, -0.02f}, {1.45f, 2.2f, 0.03f}, yellow);  // the yellow warning front
  // Raked cab windscreen in two panes, and the cab side windows.
  static auto unit = Mesh::Box(Vec::one);
  // The tilt follows the nose, which goes back 0.95 over a rise of 1.75, or 28.5 degrees. Change
  // the outline and this angle and the panes' z must change with it.
  for (float x : {-0.68f, 0.68f})
    b.Add(*unit, {x, 3.2f, -0.47f}, Quat::Euler(-28.5f, 0.f, 0.f), {1.25f, 1.35f, 0.06f}, kGlass);
  WindowBand(b, -1.3f, -3.2f, 2.8f, 3.7f, 1.4f, 0.3f);
  // Grilles along the engine room, roof fans.
  for (float z = -4.f; z > -len + 1.f; z -= 1.6f)
    for (float s : {-1.f, 1.f}) Slab(b, {std::min(s * 1.5f, s * 1.52f), 2.7f, z - 1.1f}, {std::max(s * 1.5f, s * 1.52f), 3.6f, z}, Color(0.6f, 0.1f, 0.08f));
  Slab(b, {-1.2f, 4.3f, -len + 1.f}, {1.2f, 4.45f, -2.5f}, kRoof);
  for (float z : {-5.f, -8.f, -11.f}) b.Add(*Mesh::Cylinder(0.45f, 0.2f, 16), {0.f, 4.5f, z}, Quat::identity(), Vec::one, kDark);
  for (float x : {-0.95f, 0.95f}) Slab(b, {x - 0.2f, 1.5f, 0.02f}, {x + 0.2f, 1.75f, 0.07f}, Color(1.f, 1.f, 0.85f));
  Bogies(b, len);
  auto m = b.Build("Locomotive");
  BakeShade(*m, 0.5f, 2.5f, 0.65f);
  return m;
}

std::shared_ptr<Mesh> Carriage() {
  MeshBuilder b;
  const float len = 18.f;
  const Color blue{0.16f, 0.3f, 0.62f}, white{0.92f, 0.92f, 0.9f};
  // The bevel begins at y = 3.8, just above the door frames at 3.75, so the doors lie on flat
  // wall.
  b.Add(*BevelBox({-1.5f, 1.0f, -len}, {1.5f, 4.2f, 0.f}, 0.4f), {0, 0, 0}, Quat::identity(), Vec::one, blue);
  b.Add(*BevelBox({-1.1f, 4.1f, -len + 0.3f}, {1.1f, 4.3f, -0.3f}, 0.1f), {0, 0, 0}, Quat::identity(), Vec::one, kRoof);
  for (float s : {-1.f, 1.f}) {
    Slab(b, {std::min(s * 1.5f, s * 1.52f), 2.35f, -len + 0.2f}, {std::max(s * 1.5f, s * 1.52f), 3.55f, -0.2f}, white);
    Slab(b, {std::min(s * 1.5f, s * 1.52f), 1.45f, -len + 0.2f}, {std::max(s * 1.5f, s * 1.52f), 1.6f, -0.2f}, white);
    // Doors near each end: dark frame, two leaves with windows.
    for (float z : {-1.0f, -len + 2.4f}) {
      // Frame, leaf and glass reach 1.525, 1.535 and 1.545, each in front of the last and all in
      // front of the white bands at 1.52.
      Slab(b, {std::min(s * 1.5f, s * 1.525f), 1.1f, z - 1.45f}, {std::max(s * 1.5f, s * 1.525f), 3.75f, z}, kDark);
      Slab(b, {std::min(s * 1.5f, s * 1.535f), 1.15f, z - 1.4f}, {std::max(s * 1.5f, s * 1.535f), 3.7f, z - 0.05f}, Color(0.85f, 0.1f, 0.1f));
      Slab(b, {std::min(s * 1.5f, s * 1.545f), 2.6f, z - 1.3f}, {std::max(s * 1.5f, s * 1.545f), 3.4f, z - 0.15f}, kGlass);
    }
  }
  // The band keeps clear of the doors, which cover z from -1 to -2.45 and from -15.6 to -17.05.
  WindowBand(b, -2.8f, -len + 2.6f, 2.5f, 3.4f, 1.6f, 0.3f);
  // The gangway bellows at the ends.
  for (float z : {0.15f, -len - 0.15f}) Slab(b, {-0.7f, 1.3f, z - 0.15f}, {0.7f, 3.7f, z + 0.15f}, kDark);
  Bogies(b, len);
  auto m = b.Build("Carriage");
  BakeShade(*m, 0.5f, 2.5f, 0.65f);
  return m;
}

}  // namespace

Model BuildTrainModel() { return PartsModel("Train", {{"Locomotive", Locomotive()}, {"Carriage", Carriage()}}); }

}  // namespace modelgen
