#pragma once
// What the renderer leaves out of a frame, kept apart from GL so it can be checked on its own:
// the view's six planes against a box, and the cutting of the static town into square cells (by
// triangle, so one big merged mesh still culls piece by piece).
#include <algorithm>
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
// The pixels two boxes share (empty where they do not meet).
PixelBox Overlap(const PixelBox& a, const PixelBox& b);
// The smallest box holding both.
PixelBox Enclosing(const PixelBox& a, const PixelBox& b);
// The same pixels as `boxes`, each once: boxes that share no pixel, an earlier box kept whole and
// what later ones add to it cut into pieces. Empty boxes are dropped.
std::vector<PixelBox> ApartBoxes(const std::vector<PixelBox>& boxes);
// The pixels a box covers on a `width` x `height` picture (two more all round), clamped to it;
// false where part of it lies behind the camera.
bool ScreenBoxOf(const Bounds& b, const glm::mat4& viewProjection, int width, int height, PixelBox& out);
// The same for what lies within the hull of these points (world space).
bool ScreenBoxOf(const std::vector<Vector3>& points, const glm::mat4& viewProjection, int width, int height, PixelBox& out);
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
enum class Detail { Full, StandIn, Hidden, Far };
struct DetailLimits {
  float standInPixels = 64.f;  // below this many pixels across, its stand-in
  float hiddenPixels = 1.5f;   // below this, nothing
  float farPixels = 24.f;      // below this, its far look where it has one (else still its stand-in)
};
// What a screen `pixelsPerMetre` (its height over 2 tan(half the vertical field of view): the
// pixels a metre covers one metre away) shows of a thing `size` metres across (its box's largest
// side) at `distance` metres: Full while it covers at least `standInPixels`, then its stand-in
// where it has one (else still Full) down to `hiddenPixels`, then Hidden.
// With `hasFar` (and a stand-in), Far below `farPixels`.
Detail DetailFor(float size, float distance, float pixelsPerMetre, bool hasStandIn, const DetailLimits& limits = {},
                 bool hasFar = false);
// Screen height over 2 tan(fieldOfView / 2), field of view in degrees.
float PixelsPerMetre(float screenHeight, float fieldOfViewDegrees);

// Nearest distance, squared, from a point to a box (0 inside): the order of drawing and the reach of
// lamps are judged by it.
// Inline: the lit pass asks it for every piece and lamp of a frame.
inline float SqrDistanceToBox(Vector3 p, const Bounds& b) {
  const Vector3 d = glm::max(glm::abs(p - b.center) - b.extents, Vector3(0.f));
  return glm::dot(d, d);
}

// A solid box of the scene that hides what stands behind it (a building's walls): every line of
// sight into its inside crosses one of its drawn faces, opaque and facing out. `drawn` says which
// faces are there, a bit per face: bit 2i the face on the negative side of axis i, bit 2i + 1 the
// positive one (a building's walls without their top and bottom: kSides). A line of sight that
// comes in through a face left out (over the walls' top) is not hidden by it.
struct OccluderBox {
  static constexpr unsigned kAllFaces = 0x3f;
  static constexpr unsigned kSides = 0x33;  // x and z faces, no top or bottom
  static constexpr unsigned kNoBottom = 0x3b;  // all but the bottom (a building with its roof)
  Vector3 centre{0.f};
  Vector3 axes[3] = {{1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {0.f, 0.f, 1.f}};  // unit, at right angles
  Vector3 half{0.f};  // half its size along each axis
  unsigned drawn = kAllFaces;
  // A box `size` across standing round `centre`, turned `yawDegrees` about the vertical (its x
  // along (cos, 0, -sin), its z along (sin, 0, cos) of the yaw, as the town lays out buildings).
  static OccluderBox Turned(Vector3 centre, Vector3 size, float yawDegrees, unsigned drawn);
  // As placed by `localToWorld` (turns, moves and scales; no shear).
  OccluderBox Placed(const glm::mat4& localToWorld) const;
};

// What one occluder hides from one eye: the points whose line of sight from the eye passes through
// the inside of the box shrunk by `margin`. Seen from outside a convex box that is a convex region,
// bounded by the planes of the box's faces that face the eye and by the planes through the eye and
// its outline's edges, so a box is hidden when it lies wholly inside all of them.
struct OcclusionVolume {
  Vector4 planes[9];  // inside where dot(n, p) + w >= 0
  int count = 0;
  // False where it hides nothing it can vouch for: the eye inside it or nearer than `minDistance`
  // (near enough for the near clipping plane to cut the face away), or facing a face not drawn.
  bool Build(const OccluderBox& box, Vector3 eye, float margin, float minDistance);
  bool Hides(const Bounds& b) const;
};

// A coarse picture of what the occluders hide together: the screen cut into `cols` x `rows` cells,
// each holding the farthest depth (along the view: clip w) at which a line of sight through the
// cell comes into an occluder that covers the whole cell. A box lies hidden when every cell its
// corners' projection touches is covered nearer than its own nearest corner: lines of sight through
// such a cell pass through an occluder first, though no one occluder need hide all of it (a row of
// houses seen along the street).
class OccluderRaster {
 public:
  void Begin(const glm::mat4& viewProjection, Vector3 eye, float near, int cols, int rows);
  // Covers the cells wholly inside the outline of `inner` (the occluder shrunk by a margin) at the
  // farthest depth of `outer` (the occluder itself). Nothing where a corner lies nearer than `near`.
  void Add(const OccluderBox& inner, const OccluderBox& outer);
  bool Hides(const Bounds& b) const;
  int coveredCells() const;
  // Where a box lands on the grid: the cells' corners around its corners' projection and the
  // depth of its nearest corner. False where a corner lies nearer than the near distance.
  struct Footprint {
    Vector2 lo{0.f}, hi{0.f};
    float nearest = 0.f;
  };
  bool Project(const Bounds& b, Footprint& out) const;
  bool Project(const OccluderBox& b, Footprint& out) const;
  bool Hides(const Footprint& f) const;

 private:
  glm::mat4 vp_{1.f};
  Vector3 eye_{0.f};
  Vector3 ray0_{0.f}, rayX_{0.f}, rayY_{0.f};  // the line of sight through a cell corner, per unit of depth
  float near_ = 0.f;
  int cols_ = 0, rows_ = 0;
  bool any_ = false;
  std::vector<float> depth_;
  std::vector<float> spanLo_, spanHi_, entry_;
  bool Fit(const Vector4 (&clip)[8], Footprint& out) const;
};

// The occluders of a frame: the `maxVolumes` that cover the most of the view (the largest for their
// distance) of those in `view`, and what they hide. Conservative: a box counts as hidden only if one
// occluder alone hides all of it. Those less than `minPixels` across on a screen of `pixelsPerMetre`
// (see PixelsPerMetre) are not taken: they hide little, and a face that closes one may be a part
// left out as too small to see (a flat roof's slab).
// The `maxRaster` that cover the most go into a coarse raster too (none with 0), so that what they
// hide together counts as well. At most 64 volumes.
class Occlusion {
 public:
  void Begin(const std::vector<OccluderBox>& boxes, Vector3 eye, const glm::mat4& viewProjection, float near,
             float minDistance, float pixelsPerMetre, float minPixels = 8.f, int maxVolumes = 24, int maxRaster = 48,
             float margin = 0.05f);
  bool Hidden(const Bounds& b) const;
  int volumes() const { return static_cast<int>(volumes_.size()); }
  const OccluderRaster& raster() const { return raster_; }

 private:
  struct Candidate {
    float score;
    OcclusionVolume volume;
    const OccluderBox* box;
  };
  // A volume with where its occluder lands on screen: what it hides lands inside that, farther off.
  struct Taken {
    OcclusionVolume volume;
    OccluderRaster::Footprint at;
  };
  std::vector<Taken> volumes_;
  // The screen in kTiles x kTiles tiles, each with a bit for every volume whose rectangle reaches it.
  static constexpr int kCols = 128, kRows = 80, kTiles = 16;
  static int TileOf(float cell, int cells) {
    const float t = cell * static_cast<float>(kTiles) / static_cast<float>(cells);
    if (!(t > 0.f)) return 0;
    return t >= static_cast<float>(kTiles - 1) ? kTiles - 1 : static_cast<int>(t);
  }
  uint64_t tiles_[kTiles * kTiles] = {};
  std::vector<Candidate> scratch_;
  OccluderRaster raster_;
  bool rastered_ = false;
};
// The least distance from the eye at which a point on screen lies past the near plane: the distance
// of the near plane's corners (`near` metres ahead, `tanHalfFov` the tangent of half the vertical
// field of view, `aspect` width over height).
float NearCornerDistance(float near, float tanHalfFov, float aspect);

// A flat ground the renderer may rely on: an opaque surface facing up, drawn over the whole of
// x lo.x..hi.x, z lo.y..hi.y at height `y` (the town's grass), with nothing to see through it.
struct GroundRect {
  float y = 0.f;
  Vector2 lo{0.f}, hi{0.f};
};
// Where the sky can show on a `width` x `height` picture: the box of every cell of a `cols` x
// `rows` grid over it but those whose lines of sight all come down onto one ground, inside its
// rectangle shrunk by `margin` metres, between 1.5 x `near` and 0.9 x `far` of view depth (the
// ground is drawn there, so the sky's pixels fail the depth test). `dirInverse` maps the screen's
// points on the far plane (x, y from -1 to 1, z and w 1) to their offset from the eye `eye`:
// the inverse of the projection times the view's turn alone. Empty where the grounds cover all.
PixelBox SkyBoxOver(const std::vector<GroundRect>& grounds, const glm::mat4& dirInverse, Vector3 eye, float near,
                    float far, int width, int height, float margin = 0.25f, int cols = 32, int rows = 20);

}  // namespace engine
