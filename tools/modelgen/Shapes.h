#pragma once
// Shapes the model generator builds its vehicles and figures from, on top of the engine's boxes and
// cylinders: prisms from an outline, boxes with bevelled edges, half rings for wheel arches, and a
// little baked shading (darker low down and in corners) so the models do not look flat.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/Mesh.h"
#include "engine/render/Model.h"

namespace modelgen {

using engine::Color;
using engine::Mesh;
using engine::Vector2;
using engine::Vector3;

// Pi, for the generators' angles.
inline constexpr float kPi = 3.14159265358979f;

// An outline in the plane across `axis` (0 = X, 2 = Z), counter-clockwise, convex or not but
// simple, pushed out from `from` to `to` along that axis, with flat caps. Outline points are
// (a, b) = (z, y) for an X prism and (x, y) for a Z prism.
std::shared_ptr<Mesh> Prism(const std::vector<Vector2>& outline, int axis, float from, float to);

// A box from `lo` to `hi` whose edges along Z and the top edges are cut at 45 degrees by `bevel`.
std::shared_ptr<Mesh> BevelBox(Vector3 lo, Vector3 hi, float bevel);

// Half a ring standing on the ground line around a wheel: in the plane x = `x`, centre (y, z),
// from radius `inner` to `outer`, `depth` thick outwards along +X (or -X when `outwards` < 0).
std::shared_ptr<Mesh> Arch(float x, float y, float z, float inner, float outer, float depth, float outwards);

// Wheels are turned round the X axis (the axle). A ring is `sides` points `radius` out from the axle
// at `x`, the first straight up; its normals lean `normal` = (along the axle, away from it). A
// lathe joins each ring to the next by a band; a ring where the one before it stands (a crease:
// new normals or colour) starts a new run of bands. Neighbouring bands share their ring, so a
// surface that is smooth round the axle costs one ring of vertices per edge, not two.
struct LatheRing {
  float x, radius;
  Vector2 normal;
  Color colour;
};
std::shared_ptr<Mesh> Lathe(const std::vector<LatheRing>& rings, int sides);

// A flat regular polygon across the axle at `x`, facing +X (`facing` > 0) or -X, its points on
// the circle of `radius` (the first straight up), in one colour: a wheel's rim or hub face.
std::shared_ptr<Mesh> WheelDisc(float x, float radius, int sides, float facing, Color c);

// A box whose eight corners are shared by its faces (their normals lean out through the corner):
// a third of a box's vertices, for small dark parts where the shading across a face cannot be
// told from a flat one, such as wheel nuts.
std::shared_ptr<Mesh> CornerBox(Vector3 size, Color c);

// A regular polygon plate (a stop sign's octagon), facing +X or -X.
std::shared_ptr<Mesh> Plate(int sides, float radius, float thickness);

// Every vertex tinted `c`, then shaded: down to `floorShade` at the lowest point of the mesh.
void Paint(Mesh& m, Color c);
void BakeShade(Mesh& m, float groundY, float fadeHeight, float floorShade);

// A slab from corner to corner.
void Slab(engine::MeshBuilder& b, Vector3 lo, Vector3 hi, Color c);

// A material, and a node under `parent` (-1: a root) of a model being built; both return the index.
int AddMaterial(engine::Model& m, const std::string& name, Color base, Color emission = Color(0, 0, 0), bool unlit = false);
int AddNode(engine::Model& m, int parent, const std::string& name, Vector3 pos, std::shared_ptr<Mesh> mesh = nullptr,
            int material = -1, engine::Quaternion rot = engine::Quat::identity(), Vector3 scale = engine::Vec::one);

// A model of parts drawn with their vertex colours: one white material, the parts under a root
// named after the model, each at the origin.
engine::Model PartsModel(const std::string& name, const std::vector<std::pair<std::string, std::shared_ptr<Mesh>>>& parts);

}  // namespace modelgen
