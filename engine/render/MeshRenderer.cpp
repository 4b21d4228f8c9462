/*
 * Keeps one list of the live renderers and a lazily rebuilt world matrix and box for each. A
 * constructor appends the object and notes its slot, the destructor gives that slot up in constant
 * time, and All() hands out the list. Both localToWorld() and bounds() go through Refresh(), which
 * compares the transform's and mesh's versions with those of its last run, so nothing has to tell
 * a renderer of a change.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"

namespace engine {
namespace {
std::vector<MeshRenderer*>& Registry() {
  static std::vector<MeshRenderer*> all;
  return all;
}
}  // namespace

MeshRenderer::MeshRenderer() {
  registryIndex_ = Registry().size();
  Registry().push_back(this);
}

MeshRenderer::MeshRenderer(std::shared_ptr<Mesh> m, std::shared_ptr<Material> mat) : MeshRenderer() {
  mesh = std::move(m);
  if (mat) materials.push_back(std::move(mat));
}

MeshRenderer::MeshRenderer(const MeshRenderer& o)
    : Component(o), mesh(o.mesh), materials(o.materials), isStatic(o.isStatic), castShadows(o.castShadows), group(o.group), standInCell(o.standInCell),
      detailSize(o.detailSize), farCell(o.farCell) {
  // A copy takes a slot of its own; with the original's index, its destructor would remove the
  // wrong entry.
  registryIndex_ = Registry().size();
  Registry().push_back(this);
}

MeshRenderer::~MeshRenderer() {
  // Swap-remove keeps unloading a town of thousands of renderers linear.
  auto& all = Registry();
  MeshRenderer* last = all.back();
  all[registryIndex_] = last;
  last->registryIndex_ = registryIndex_;
  all.pop_back();
}

const std::vector<MeshRenderer*>& MeshRenderer::All() { return Registry(); }

void MeshRenderer::set_material(std::shared_ptr<Material> m) {
  if (materials.empty())
    materials.push_back(std::move(m));
  else
    materials[0] = std::move(m);
}

void MeshRenderer::Refresh() const {
  const Transform* t = transform();
  unsigned long v = t ? t->version() : 0;
  if (v == cachedVersion_ && mesh.get() == cachedMesh_ && (!mesh || mesh->version() == cachedMeshVersion_)) return;
  cachedVersion_ = v;
  cachedMesh_ = mesh.get();
  cachedMeshVersion_ = mesh ? mesh->version() : 0;
  world_ = t ? t->localToWorldMatrix() : glm::mat4(1.f);
  // Without a mesh the box is a single point at the object's position, the matrix's last column.
  worldBounds_ = mesh ? TransformBounds(world_, mesh->bounds()) : Bounds(Vector3(world_[3]), Vector3(0.f));
}

const glm::mat4& MeshRenderer::localToWorld() const {
  Refresh();
  return world_;
}

Bounds MeshRenderer::bounds() const {
  Refresh();
  return worldBounds_;
}

bool MeshRenderer::visible() const { return isActiveAndEnabled() && mesh && !materials.empty() && materials[0]; }

}  // namespace engine
