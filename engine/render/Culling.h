#pragma once
// What the renderer leaves out of a frame, kept apart from GL so it can be checked on its own:
// the view's six planes against a box, and the cutting of the static town into square cells (by
// triangle, so one big merged mesh still culls piece by piece).
#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/Geometry.h"

namespace engine {

struct Frustum {
  Vector4 planes[6];  // left, right, bottom, top, near, far; inside where dot(n, p) + w >= 0
  explicit Frustum(const glm::mat4& viewProjection);
  // False only when the box lies wholly outside one plane: a box across an edge is kept.
  bool Sees(const Bounds& b) const;
};

// Triangles of one cell of the ground grid: indices into the mesh's vertices, and the box of the
// vertices they use.
struct CellPiece {
  int cx = 0, cz = 0;
  std::vector<uint32_t> triangles;  // three per triangle, as in the mesh
  Bounds bounds;
};

// Sorts the triangles of `worldPositions`/`triangles` into cells `cellSize` metres square from
// `origin` (x and z), by where each triangle's centre lies. Pieces come out in cell order.
std::vector<CellPiece> SplitIntoCells(const std::vector<Vector3>& worldPositions, const std::vector<uint32_t>& triangles,
                                      Vector3 origin, float cellSize);

// The centre (on the ground) of the shadowed square of ground `radius` metres from its centre, put
// ahead of the camera.
Vector3 ShadowCentre(Vector3 camPos, Vector3 camForward, float radius);

// The sun's view of the ground `halfSize` metres round `centre`, looking along `sunDir` from far
// enough up to see every roof, moved by whole texels of a `mapSize` picture so the shadows do not
// crawl as the camera moves.
glm::mat4 SunShadowViewProjection(Vector3 centre, Vector3 sunDir, float halfSize, int mapSize);

// A box of pixels from the bottom-left: x0, y0 in it, x1, y1 just past it.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  long area() const { return empty() ? 0 : static_cast<long>(x1 - x0) * (y1 - y0); }
};
// Joins the closest boxes (those whose joined box adds the least) while a join adds no more than
// `joinCost` pixels, and while more than `most` are left.
void JoinBoxes(std::vector<PixelBox>& boxes, long joinCost, size_t most);
// The pixels a box covers on a `width` x `height` picture (two more all round), clamped to it;
// false where part of it lies behind the camera.
bool ScreenBoxOf(const Bounds& b, const glm::mat4& viewProjection, int width, int height, PixelBox& out);
// What a moving caster drew into the sun's picture lies within the hull of `points` (world space),
// grown by `grow` metres all round.
struct CasterHull {
  std::vector<Vector3> points;
  float grow = 0.f;
  // The mesh's own vertices under the world matrix `m` while they are few (a turntable's disc, a
  // wheel), else the corners of its box `local` under `m`.
  static CasterHull Of(const std::vector<Vector3>& vertices, const Bounds& local, const glm::mat4& m, float grow);
};
// Where on a `width` x `height` picture seen through `viewProjection` the shadows of `casters`
// (drawn into the sun's picture `sunViewProjection`, `sunPixels` a side) can fall on surfaces no lower than `groundY`: the points a caster can hide from
// the sun, and those close enough beside them for the filtered comparisons to read what it drew.
// A few boxes (those of casters near each other joined); the whole picture where one of those
// points lies behind the camera; none without casters.
std::vector<PixelBox> ShadowFallBoxes(const std::vector<CasterHull>& casters, const glm::mat4& sunViewProjection, int sunPixels, float groundY,
                                      const glm::mat4& viewProjection, int width, int height);

// How a part of the scene (MeshPart) is drawn.
enum class Detail { Full, StandIn, Hidden };
struct DetailLimits {
  float standInPixels = 64.f;  // below this many pixels across, its stand-in
  float hiddenPixels = 1.5f;   // below this, nothing
};
// What a screen `pixelsPerMetre` (its height over 2 tan(half the vertical field of view): the
// pixels a metre covers one metre away) shows of a thing `size` metres across (its box's largest
// side) at `distance` metres: Full while it covers at least `standInPixels`, then its stand-in
// where it has one (else still Full) down to `hiddenPixels`, then Hidden.
Detail DetailFor(float size, float distance, float pixelsPerMetre, bool hasStandIn, const DetailLimits& limits = {});
// Screen height over 2 tan(fieldOfView / 2), field of view in degrees.
float PixelsPerMetre(float screenHeight, float fieldOfViewDegrees);

// Nearest distance, squared, from a point to a box (0 inside): the order of drawing and the reach of
// lamps are judged by it.
float SqrDistanceToBox(Vector3 p, const Bounds& b);

}  // namespace engine
