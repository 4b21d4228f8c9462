#pragma once
// Draws a mesh with the object's world matrix. Static renderers (buildings, road pieces) are
// merged by material into a few big buffers when the renderer first sees them.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Geometry.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshRenderer : public Component {
  BUSGAME_COMPONENT(MeshRenderer)
 public:
  MeshRenderer();
  MeshRenderer(std::shared_ptr<Mesh> m, std::shared_ptr<Material> mat);
  MeshRenderer(const MeshRenderer& o);
  MeshRenderer& operator=(const MeshRenderer&) = delete;
  ~MeshRenderer() override;

  std::shared_ptr<Mesh> mesh;
  // One material, or more for a mesh made of several parts; only the first is used for now.
  std::vector<std::shared_ptr<Material>> materials;
  bool isStatic = false;  // never moves after the scene starts: drawn from the merged buffers
  bool castShadows = true;  // moving objects only: the static town always casts
  // The kind of thing it draws ("buildings", "trees"), as the renderer's figures count it; empty:
  // the name of its top-level object.
  std::string group;
  // A moving object's simpler look for when it is small on screen (see Renderer::partDetail): its
  // mesh coarsened on a grid of `standInCell` metres (Mesh::Simplified, made by the renderer when
  // first needed), judged by `detailSize` metres across (0: its box's largest side). With either
  // set, it is also left out where it would cover too few pixels to see. A static one is judged as
  // one MeshPart (when its mesh has none) with that coarse copy as its stand-in.
  float standInCell = 0.f;
  float detailSize = 0.f;
  // With a stand-in: its far look, for where it is tiny on screen (below DetailLimits::farPixels),
  // the mesh coarsened on this coarser grid (0: the stand-in on down).
  float farCell = 0.f;

  std::shared_ptr<Material> material() const { return materials.empty() ? nullptr : materials[0]; }
  void set_material(std::shared_ptr<Material> m);
  // The world matrix and box around the mesh, recomputed only when the transform changed.
  const glm::mat4& localToWorld() const;
  Bounds bounds() const;
  bool visible() const;  // enabled, on an active object, with a mesh and a material

  // Every live renderer, in no particular order (renderer side).
  static const std::vector<MeshRenderer*>& All();

 private:
  void Refresh() const;
  size_t registryIndex_ = 0;
  mutable unsigned long cachedVersion_ = ~0ul;
  mutable const Mesh* cachedMesh_ = nullptr;
  mutable unsigned cachedMeshVersion_ = 0;
  mutable glm::mat4 world_{1.f};
  mutable Bounds worldBounds_;
};

}  // namespace engine
