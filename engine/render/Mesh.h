#pragma once
// Vertex data kept on the CPU (so headless runs know every size and bound) and the procedural
// shapes our models are made of. The renderer uploads a mesh when it first draws it and again
// after MarkChanged().
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Mathf.h"

namespace engine {

// One thing standing on its own inside a merged mesh (a tree, a parked car), which the renderer
// judges by itself: drawn whole while it is large enough on screen, as its simpler stand-in when
// small, and not at all when out of view or too small to see.
struct MeshPart {
  uint32_t first = 0, count = 0;            // its triangles: indices [first, first + count) of Mesh::triangles
  uint32_t standInFirst = 0, standInCount = 0;  // its stand-in's, drawn only instead of it (count 0: none)
  // Its far look's, simpler still, drawn instead of the stand-in where the thing is tiny on screen
  // (count 0: the stand-in down to the hidden limit).
  uint32_t farFirst = 0, farCount = 0;
  Bounds bounds;                            // around all its looks, in the mesh's space
  // Triangles [coarseFirst, coarseFirst + coarseCount) (within the part's own) also stand in for it,
  // coarsened by the renderer on a grid of `coarseCell` metres (Simplified), only where it draws.
  uint32_t coarseFirst = 0, coarseCount = 0;
  float coarseCell = 0.f;
  // With no far look of its own: the same triangles coarsened on this coarser grid are its far look
  // (0: none).
  float farCoarseCell = 0.f;
  float size = 0.f;  // how big the thing is across, metres, for its detail (0: its box's largest side)
  bool omitWhenSmall = false;  // with no stand-in: left out where a stand-in would be drawn
  // What is thin or lies flat (a sleeper, seen along the ground) is left out once this many metres
  // cover fewer than the renderer's hiddenPixels, however long it is (0: judged by `size` alone).
  float hideSize = 0.f;
};

class Mesh {
 public:
  std::string name;
  std::vector<Vector3> vertices;
  std::vector<Vector3> normals;   // one per vertex, or empty
  std::vector<Vector2> uv;        // one per vertex, or empty
  std::vector<Color> colors;      // one per vertex, or empty (white)
  std::vector<uint32_t> triangles;  // three indices a triangle; front faces wind clockwise seen from outside
  // Pieces judged one by one (see MeshPart); triangles in no part are always drawn, and a part's
  // stand-in triangles, kept in `triangles` too, only in its place.
  std::vector<MeshPart> parts;

  size_t vertexCount() const { return vertices.size(); }
  size_t triangleCount() const { return triangles.size() / 3; }
  const Bounds& bounds() const { return bounds_; }
  void RecalculateBounds();
  void RecalculateNormals();
  // Winds every triangle clockwise seen from the side its vertex normals point to.
  void OrientToNormals();
  // Call after editing the arrays: refreshes the bounds and tells the renderer to upload again
  // (and forgets the remake, which would no longer give these arrays).
  void MarkChanged();
  unsigned version() const { return version_; }

  // A mesh that can be made again (the town's pieces, from the town's data) lets its arrays go
  // once the renderer holds its own copy: `remake` fills the five arrays of the mesh it is given
  // exactly as they were. Parts, bounds, name and version stay; whoever reads the arrays of a mesh
  // that may have let them go calls Restore() first (the renderer does, to merge them again).
  void SetRemake(std::function<void(Mesh&)> remake) { remake_ = std::move(remake); }
  bool remakeable() const { return static_cast<bool>(remake_); }
  // True when the arrays were let go (only a mesh with a remake lets them go).
  bool ReleaseArrays();
  // Makes the arrays again if they were let go; false when they are gone for good.
  bool Restore();
  bool arraysHeld() const { return !released_; }
  // Takes over the five arrays of `from` (what a remake hands over).
  void TakeArrays(Mesh&& from);

  // A coarser copy for far away (vertex clustering): vertices in the same cube of a grid `cell`
  // metres a side that face the same way (their normal's main axis) become one, at their mean
  // place, normal and colour; triangles left without area, or twice, are dropped. Keeps no parts.
  std::shared_ptr<Mesh> Simplified(float cell) const;

  // Shapes, centred on the origin (the plane lies in XZ at y = 0, facing up).
  static std::shared_ptr<Mesh> Box(Vector3 size = Vec::one);
  static std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2.f, int segments = 16);  // axis Y
  static std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int rings = 12, int segments = 16);
  // Height is end to end, caps included (never less than the diameter).
  static std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2.f, int segments = 16, int rings = 8);
  static std::shared_ptr<Mesh> Plane(float width = 10.f, float depth = 10.f, float uvTiling = 1.f);

 private:
  Bounds bounds_;
  unsigned version_ = 1;
  std::function<void(Mesh&)> remake_;
  bool released_ = false;
};

// Puts several shapes together into one mesh (a bus is body + windows + stripes + wheels), each
// with its own placement and vertex colour, so the whole model draws in one call.
class MeshBuilder {
 public:
  MeshBuilder& Add(const Mesh& part, const glm::mat4& localToModel, Color color = Color::white());
  MeshBuilder& Add(const Mesh& part, Vector3 position, Quaternion rotation = Quat::identity(),
                   Vector3 scale = Vec::one, Color color = Color::white());
  MeshBuilder& Add(const std::shared_ptr<Mesh>& part, Vector3 position, Color color) {
    return Add(*part, position, Quat::identity(), Vec::one, color);
  }
  size_t vertexCount() const { return mesh_.vertices.size(); }
  const Bounds& bounds() const { return mesh_.bounds(); }
  std::shared_ptr<Mesh> Build(const std::string& name = "model") const;

 private:
  Mesh mesh_;
  bool any_ = false;
};

// The world-space box around a model-space box after a transform.
Bounds TransformBounds(const glm::mat4& m, const Bounds& b);

}  // namespace engine
