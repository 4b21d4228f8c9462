#pragma once
// 3D models as glTF 2.0 files (the format artists' tools write): a tree of named nodes, each with a
// placement and optionally a mesh with its material. The game finds the parts it moves or lights
// by node name, so any model with the same names can replace ours.
//
// glTF is right-handed with the model's left on +X; our world is left-handed with +X to the right.
// Reading mirrors X (and turns the triangles round so they still face out); writing does the
// reverse, so a model facing +Z in its file faces +Z in the game.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Mathf.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class GameObject;
class Transform;

// How a surface looks; turned into a Material when the model is placed.
struct ModelMaterial {
  std::string name;
  Color baseColor = Color::white();
  Color emission{0.f, 0.f, 0.f, 1.f};
  std::string texture;  // picture file beside the model, or empty
  bool unlit = false;
  bool transparent = false;
};

struct ModelNode {
  std::string name;
  Vector3 position{0.f};
  Quaternion rotation{1, 0, 0, 0};
  Vector3 scale{1.f};
  std::shared_ptr<Mesh> mesh;  // may be null: a placement only (a pivot, a mount point)
  int material = -1;           // index into Model::materials, with the mesh
  std::vector<int> children;
};

class Model {
 public:
  std::string name;
  std::vector<ModelMaterial> materials;
  std::vector<ModelNode> nodes;
  std::vector<int> roots;

  // Reads a .gltf (with its buffers) or .glb file; null and a reason in `error` when it cannot be
  // read or breaks the limits below.
  static std::shared_ptr<Model> Load(const std::string& path, std::string& error);
  // Models by path, read once; null (and one logged line) when unreadable.
  static std::shared_ptr<const Model> Shared(const std::string& path);

  // Writes the model as a .gltf text file with its buffer beside it (same name, .bin). The
  // output depends only on the model, so files made twice are the same to the byte.
  bool Save(const std::string& gltfPath, std::string& error) const;

  int Find(const std::string& nodeName) const;  // -1 when absent
  // The model as objects under `parent`, one per node, named after it; returns the object of the
  // only root, or a group of the roots. Every material is made anew, so the copies can be changed
  // one by one (a lamp's glass glows on its own bus).
  GameObject* Instantiate(Transform* parent, const std::string& objectName = "") const;
  // Every vertex of the model, placed by the node tree, inside one box.
  Bounds ComputeBounds() const;

  // Limits a file must keep to: anything larger is refused rather than loaded.
  static constexpr size_t kMaxFileBytes = 64u << 20;
  static constexpr size_t kMaxNodes = 4096;
  static constexpr size_t kMaxVertices = 1u << 20;
};

}  // namespace engine
