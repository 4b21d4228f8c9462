/*
 * Builds a person as a tree of rigid parts, every length a fraction of the figure's height, so
 * child and adult share one path and differ in a few ratios and the backpack. Each mesh is
 * modelled round its own joint and placed by a node relative to its parent. Head, arms and
 * backpack therefore follow the torso, while the legs hang from the root and stay put when it
 * leans. Parents are added before their children, whose nodes need the parent's index.
 */
#include "tools/modelgen/FigureModel.h"

#include "game/world/Figures.h"
#include "tools/modelgen/Shapes.h"

namespace modelgen {

using engine::MeshBuilder;
using engine::Model;
namespace Quat = engine::Quat;
namespace Vec = engine::Vec;

namespace {

// Bakes the shading into the built mesh in place. groundY is in the part's own space: a part whose
// origin is at the hips passes -legH.
std::shared_ptr<Mesh> Shaded(MeshBuilder& b, const std::string& name, float groundY, float fade) {
  auto m = b.Build(name);
  BakeShade(*m, groundY, fade, 0.75f);
  return m;
}

}  // namespace

Model BuildFigureModel(bool child) {
  const float H = game::FigureModelHeight(child);
  // A child's head is bigger for its size, its body shorter.
  const float legH = H * 0.46f, torsoH = H * (child ? 0.3f : 0.34f), headR = H * (child ? 0.1f : 0.085f), w = H * 0.24f;
  const float d = w * 0.55f, armLen = torsoH * 0.95f;
  const Color white = Color::white();

  Model m;
  m.name = child ? "Child" : "Adult";
  // White here leaves the colour to the figure; greys in the meshes, such as the 0.8 waistband,
  // are shades relative to it.
  const int shirt = AddMaterial(m, "Shirt", white), skin = AddMaterial(m, "Skin", white);
  const int trousers = AddMaterial(m, "Trousers", white), hair = AddMaterial(m, "Hair", white);
  const int shoes = AddMaterial(m, "Shoes", {0.12f, 0.1f, 0.1f}), eyes = AddMaterial(m, "Eyes", {0.06f, 0.05f, 0.05f});
  const int root = AddNode(m, -1, m.name, {0, 0, 0});

  // The torso from the hips up: rounded shoulders, a collar line.
  MeshBuilder tb;
  tb.Add(*BevelBox({-w * 0.5f, 0.f, -d * 0.5f}, {w * 0.5f, torsoH, d * 0.5f}, w * 0.22f), {0, 0, 0}, Quat::identity(),
         Vec::one, white);
  // Reaches 0.04 H below the hips to cover the leg tops, and stands slightly proud of the torso
  // front and back.
  tb.Add(*BevelBox({-w * 0.47f, -0.04f * H, -d * 0.52f}, {w * 0.47f, 0.05f * H, d * 0.52f}, 0.f), {0, 0, 0},
         Quat::identity(), Vec::one, Color(0.8f, 0.8f, 0.8f));  // the waistband, a shade darker
  const int torso = AddNode(m, root, "Torso", {0.f, legH, 0.f}, Shaded(tb, "Torso", -legH, H), shirt);

  MeshBuilder nb;
  nb.Add(*Mesh::Cylinder(w * 0.13f, H * 0.06f, 10), {0, 0, 0}, Quat::identity(), Vec::one, white);
  AddNode(m, torso, "Neck", {0.f, torsoH + H * 0.02f, 0.f}, nb.Build("Neck"), skin);

  MeshBuilder hb;
  hb.Add(*Mesh::Sphere(headR, 10, 14), {0, 0, 0}, Quat::identity(), {1.f, 1.08f, 1.f}, white);
  hb.Add(*Mesh::Sphere(headR * 0.18f, 4, 6), {0.f, -headR * 0.1f, headR * 0.98f}, Quat::identity(), Vec::one, white);  // nose
  for (float x : {-1.f, 1.f})
    hb.Add(*Mesh::Sphere(headR * 0.2f, 4, 6), {x * headR * 0.98f, 0.f, 0.f}, Quat::identity(), {0.5f, 1.f, 1.f}, white);  // ears
  const int head = AddNode(m, torso, "Head", {0.f, torsoH + H * 0.04f + headR, 0.f}, hb.Build("Head"), skin);
  MeshBuilder hairb;
  // Set back by 0.1 headR so the face stays clear: at the eyes the hair reaches about 0.88 headR
  // forward, the skin about 0.92.
  hairb.Add(*Mesh::Sphere(headR * 1.06f, 8, 14), {0.f, headR * 0.28f, -headR * 0.1f}, Quat::identity(), {1.f, 0.72f, 1.f}, white);
  hairb.Add(*Mesh::Box({headR * 1.9f, headR * 0.9f, headR * 0.5f}), {0.f, 0.f, -headR * 0.72f}, Quat::identity(), Vec::one, white);
  AddNode(m, head, "Hair", {0, 0, 0}, hairb.Build("Hair"), hair);
  MeshBuilder fb;
  for (float x : {-1.f, 1.f}) {
    fb.Add(*Mesh::Sphere(headR * 0.11f, 4, 6), {x * headR * 0.36f, headR * 0.15f, headR * 0.93f}, Quat::identity(), Vec::one, white);
    fb.Add(*Mesh::Box({headR * 0.3f, headR * 0.05f, headR * 0.05f}), {x * headR * 0.36f, headR * 0.36f, headR * 0.92f},
           Quat::identity(), Vec::one, white);  // brows
  }
  fb.Add(*Mesh::Box({headR * 0.4f, headR * 0.05f, headR * 0.05f}), {0.f, -headR * 0.45f, headR * 0.88f}, Quat::identity(), Vec::one, white);
  AddNode(m, head, "Face", {0, 0, 0}, fb.Build("Face"), eyes);

  if (child) {
    MeshBuilder bb;
    bb.Add(*BevelBox({-w * 0.38f, 0.f, 0.f}, {w * 0.38f, torsoH * 0.72f, w * 0.34f}, w * 0.08f), {0, 0, 0}, Quat::identity(),
           Vec::one, white);
    bb.Add(*Mesh::Box({w * 0.5f, torsoH * 0.22f, w * 0.06f}), {0.f, torsoH * 0.22f, -w * 0.02f}, Quat::identity(), Vec::one,
           Color(0.8f, 0.8f, 0.8f));  // the pocket
    for (float x : {-1.f, 1.f})
      bb.Add(*Mesh::Box({w * 0.08f, torsoH * 0.8f, w * 0.04f}), {x * w * 0.28f, torsoH * 0.5f, w * 0.36f}, Quat::identity(),
             Vec::one, Color(0.3f, 0.3f, 0.3f));  // straps
    // The bag's depth, w * 0.34, is taken off as well, so its front face meets the torso's back at
    // -d / 2.
    AddNode(m, torso, "Backpack", {0.f, torsoH * 0.18f, -d * 0.5f - w * 0.34f}, Shaded(bb, "Backpack", -legH, H),
            AddMaterial(m, "Bag", {0.85f, 0.15f, 0.35f}));
  }

  // Arms hang from the shoulders, legs from the hips: each part's mesh runs down from its joint.
  MeshBuilder ab;
  // The centre is lowered by half the length, which puts the top at the shoulder, the point the
  // arm swings about.
  ab.Add(*Mesh::Capsule(w * 0.11f, armLen * 0.86f, 10, 4), {0.f, -armLen * 0.43f, 0.f}, Quat::identity(), Vec::one, white);
  auto sleeve = ab.Build("Arm");
  MeshBuilder handb;
  handb.Add(*Mesh::Sphere(w * 0.1f, 6, 8), {0, 0, 0}, Quat::identity(), {0.9f, 1.2f, 1.f}, white);
  auto hand = handb.Build("Hand");
  for (float x : {-1.f, 1.f}) {
    const std::string side = x < 0 ? "L" : "R";
    // At 0.6 w out with a radius of 0.11 w, the sleeve's inner edge is at 0.49 w, just inside the
    // torso's side. Both arms share one mesh.
    const int arm = AddNode(m, torso, "Arm" + side, {x * (w * 0.5f + w * 0.1f), torsoH * 0.92f, 0.f}, sleeve, shirt);
    AddNode(m, arm, "Hand" + side, {0.f, -armLen * 0.9f, 0.f}, hand, skin);
  }
  MeshBuilder lb;
  lb.Add(*Mesh::Capsule(w * 0.17f, legH * 0.95f, 10, 4), {0.f, -legH * 0.47f, 0.f}, Quat::identity(), Vec::one, white);
  auto leg = Shaded(lb, "Leg", -legH, legH);
  MeshBuilder sb;
  sb.Add(*BevelBox({-w * 0.17f, 0.f, -w * 0.2f}, {w * 0.17f, H * 0.055f, w * 0.34f}, w * 0.06f), {0, 0, 0},
         Quat::identity(), Vec::one, white);
  auto shoe = sb.Build("Shoe");
  for (float x : {-1.f, 1.f}) {
    const std::string side = x < 0 ? "L" : "R";
    const int l = AddNode(m, root, "Leg" + side, {x * w * 0.22f, legH, 0.f}, leg, trousers);
    // One leg length below the hip is the ground, where the sole sits; the longer end of the shoe
    // points to +z, the way the face looks.
    AddNode(m, l, "Shoe" + side, {0.f, -legH, 0.f}, shoe, shoes);
  }
  return m;
}

}  // namespace modelgen
