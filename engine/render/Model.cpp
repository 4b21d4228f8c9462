/*
 * Converts glTF files into a tree of nodes with meshes and materials, and that tree into scene
 * objects or back into a file. Load() checks indices and ranges while it converts, because
 * Instantiate() and ComputeBounds() later follow node indices without checking them. Three
 * conventions change on the way in and are undone in Save(): X is mirrored, colours go from linear
 * to shown values, and two corners of each triangle trade places. Shared() puts a cache by path in
 * front of Load().
 */
#include "engine/render/Model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include <glm/gtx/matrix_decompose.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"

// The glTF reader and writer; pictures are read by our own Texture, so tinygltf needs no image
// library of its own.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <tiny_gltf.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine {
namespace {

namespace fs = std::filesystem;

// glTF keeps colours linear; our materials and vertex colours are the colours as shown.
float ToShown(double linear) {
  // A model's vertex colours come in long runs of the same few values: the last answers are kept
  // (per thread, as models are read on several), which spares most of the powers.
  thread_local double lastIn[4] = {-1.0, -1.0, -1.0, -1.0};
  // The inputs start at -1 to mark empty slots. A real -1 would match one too, but the 0 kept here
  // is also what clamping gives for it.
  thread_local float lastOut[4] = {0.f, 0.f, 0.f, 0.f};
  thread_local unsigned next = 0;
  for (int k = 0; k < 4; ++k)
    if (lastIn[k] == linear) return lastOut[k];
  // The sRGB curve: a straight line near black and a power above it. A linear 0.5 is shown as
  // about 0.735.
  const double c = std::clamp(linear, 0.0, 1.0);
  const float shown = static_cast<float>(c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055);
  lastIn[next] = linear;
  lastOut[next] = shown;
  // The four slots are refilled in turn, so the oldest answer is the one replaced.
  next = (next + 1) % 4;
  return shown;
}
// The inverse of ToShown(), for writing: a shown 0.5 becomes about 0.214. Values outside 0..1 are
// clamped first, so they do not survive a save.
double ToLinear(float shown) {
  const double c = std::clamp(static_cast<double>(shown), 0.0, 1.0);
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
// Written with a few digits only, so the files stay the same across machines and compilers.
double Tidy(double v) { return std::round(v * 1e6) / 1e6; }

// Our frame from glTF's: X mirrored.
Vector3 Mirror(Vector3 v) { return {-v.x, v.y, v.z}; }
// Mirroring X leaves a turn about X as it is and reverses turns about Y and Z, hence the two
// changed signs. Done twice it gives the input back, so Save() uses the same functions.
Quaternion Mirror(Quaternion q) { return Quaternion(q.w, q.x, -q.y, -q.z); }

// ---- reading -----------------------------------------------------------------------------------

struct AccessorView {
  // Points into the tinygltf model's own buffer, so a view must not outlive that model.
  const unsigned char* data = nullptr;
  // The stride is in bytes from the start of one element to the start of the next, which is more
  // than the element's size when attributes are interleaved.
  size_t count = 0, stride = 0;
  int componentType = 0, components = 0;
  bool normalized = false;
};

// Follows an accessor to its buffer view and on to the buffer. Component() and Index() do no range
// checks of their own and rely on the ones made here. `out` is filled only on success; on failure
// `error` holds the reason.
bool View(const tinygltf::Model& g, int index, AccessorView& out, std::string& error) {
  if (index < 0 || static_cast<size_t>(index) >= g.accessors.size()) {
    error = "an accessor index is out of range";
    return false;
  }
  const tinygltf::Accessor& a = g.accessors[static_cast<size_t>(index)];
  if (a.sparse.isSparse) {
    error = "sparse accessors are not supported";
    return false;
  }
  if (a.bufferView < 0 || static_cast<size_t>(a.bufferView) >= g.bufferViews.size()) {
    error = "an accessor has no buffer view";
    return false;
  }
  const tinygltf::BufferView& bv = g.bufferViews[static_cast<size_t>(a.bufferView)];
  if (bv.buffer < 0 || static_cast<size_t>(bv.buffer) >= g.buffers.size()) {
    error = "a buffer view has no buffer";
    return false;
  }
  const tinygltf::Buffer& b = g.buffers[static_cast<size_t>(bv.buffer)];
  const int comps = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
  const int size = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
  if (comps <= 0 || size <= 0) {
    error = "an accessor has an unknown type";
    return false;
  }
  const size_t elem = static_cast<size_t>(comps) * static_cast<size_t>(size);
  // A stride of 0 means tightly packed: float triples then follow each other every 12 bytes.
  const size_t stride = bv.byteStride ? bv.byteStride : elem;
  // In the checks below an offset is compared with its total before it is subtracted, so no
  // difference wraps round. The last element counts with its size, not its stride: four float
  // triples at stride 24 need 3 * 24 + 12 = 84 bytes. The count may be three times the vertex
  // limit because index lists use accessors too.
  const size_t start = bv.byteOffset + a.byteOffset;
  // Every element must lie inside the view and the view inside the buffer.
  if (a.count > Model::kMaxVertices * 3 || stride < elem || bv.byteOffset > b.data.size() ||
      bv.byteLength > b.data.size() - bv.byteOffset || a.byteOffset > bv.byteLength ||
      (a.count > 0 && (a.count - 1) * stride + elem > bv.byteLength - a.byteOffset)) {
    error = "an accessor reaches past its buffer";
    return false;
  }
  out = {b.data.data() + start, a.count, stride, a.componentType, comps, a.normalized};
  return true;
}

// Component k of element i as a float (normalized integers scaled to 0..1).
float Component(const AccessorView& v, size_t i, int k) {
  const unsigned char* p = v.data + i * v.stride;
  switch (v.componentType) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: {
      float f;
      // Copied byte by byte because the offsets in a file need not suit a float's alignment; the
      // integer cases do the same.
      std::memcpy(&f, p + 4 * k, 4);
      return f;
    }
    // A byte of 128 reads as about 0.502 when normalized and as 128 when not.
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return v.normalized ? p[k] / 255.f : p[k];
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
      uint16_t s;
      std::memcpy(&s, p + 2 * k, 2);
      return v.normalized ? s / 65535.f : s;
    }
    default: return 0.f;
  }
}

// Widens the three unsigned index types to 32 bits. ReadPrimitive() turns away floats and
// multi-component accessors before calling this; another type reads as 0.
uint32_t Index(const AccessorView& v, size_t i) {
  const unsigned char* p = v.data + i * v.stride;
  switch (v.componentType) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return p[0];
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
      uint16_t s;
      std::memcpy(&s, p, 2);
      return s;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
      uint32_t u;
      std::memcpy(&u, p, 4);
      return u;
    }
    default: return 0;
  }
}

// One primitive as our mesh, in our frame.
bool ReadPrimitive(const tinygltf::Model& g, const tinygltf::Primitive& prim, Mesh& m, std::string& error) {
  // A file may leave the mode out, which glTF defines as triangles; -1 stands for that case.
  if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) {
    error = "only triangle meshes are supported";
    return false;
  }
  // Gives the accessor's index, or -1 when the primitive lacks the attribute.
  auto attr = [&](const char* name) { auto it = prim.attributes.find(name); return it == prim.attributes.end() ? -1 : it->second; };
  AccessorView pos;
  // View() leaves its own reason in `error`, so the general text is used only when that is still
  // empty. This needs `error` to be empty on entry, which Load() sees to by clearing it first and
  // stopping at the first failure.
  if (attr("POSITION") < 0 || !View(g, attr("POSITION"), pos, error)) {
    if (error.empty()) error = "a mesh has no positions";
    return false;
  }
  if (pos.components != 3 || pos.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || pos.count > Model::kMaxVertices) {
    error = "positions must be at most " + std::to_string(Model::kMaxVertices) + " float triples";
    return false;
  }
  // Every optional attribute below must have exactly this many entries, since one index picks from
  // all of them.
  const size_t n = pos.count;
  m.vertices.resize(n);
  for (size_t i = 0; i < n; ++i) m.vertices[i] = Mirror(Vector3(Component(pos, i, 0), Component(pos, i, 1), Component(pos, i, 2)));
  AccessorView v;
  if (attr("NORMAL") >= 0) {
    if (!View(g, attr("NORMAL"), v, error) || v.count != n || v.components != 3) {
      if (error.empty()) error = "normals do not match the positions";
      return false;
    }
    m.normals.resize(n);
    for (size_t i = 0; i < n; ++i) m.normals[i] = Mirror(Vector3(Component(v, i, 0), Component(v, i, 1), Component(v, i, 2)));
  }
  if (attr("TEXCOORD_0") >= 0) {
    if (!View(g, attr("TEXCOORD_0"), v, error) || v.count != n || v.components != 2) {
      if (error.empty()) error = "texture coordinates do not match the positions";
      return false;
    }
    m.uv.resize(n);
    // glTF counts v down from the picture's top; we count up from its bottom.
    for (size_t i = 0; i < n; ++i) m.uv[i] = {Component(v, i, 0), 1.f - Component(v, i, 1)};
  }
  if (attr("COLOR_0") >= 0) {
    if (!View(g, attr("COLOR_0"), v, error) || v.count != n || (v.components != 3 && v.components != 4)) {
      if (error.empty()) error = "colours do not match the positions";
      return false;
    }
    m.colors.resize(n);
    // Alpha is coverage rather than colour, so it skips the curve; colours of three components
    // become opaque.
    for (size_t i = 0; i < n; ++i)
      m.colors[i] = Color(ToShown(Component(v, i, 0)), ToShown(Component(v, i, 1)), ToShown(Component(v, i, 2)),
                          v.components == 4 ? Component(v, i, 3) : 1.f);
  }
  if (prim.indices >= 0) {
    AccessorView ix;
    if (!View(g, prim.indices, ix, error) || ix.components != 1 || ix.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
      if (error.empty()) error = "indices must be whole numbers";
      return false;
    }
    // An incomplete last triangle is dropped: 10 indices give 9.
    m.triangles.resize(ix.count - ix.count % 3);
    for (size_t i = 0; i < m.triangles.size(); ++i) {
      m.triangles[i] = Index(ix, i);
      // Checked here once, so that later users of the mesh can look vertices up directly. A
      // primitive without vertices fails on its first index.
      if (m.triangles[i] >= n) {
        error = "an index points past the vertices";
        return false;
      }
    }
  } else {
    // Without indices, each run of three vertices is a triangle.
    m.triangles.resize(n - n % 3);
    for (size_t i = 0; i < m.triangles.size(); ++i) m.triangles[i] = static_cast<uint32_t>(i);
  }
  // Mirrored, every triangle would face inwards: turn each round.
  for (size_t i = 0; i + 2 < m.triangles.size(); i += 3) std::swap(m.triangles[i + 1], m.triangles[i + 2]);
  // Comes after the triangles were turned round, so the normals are worked out from their final
  // order.
  if (m.normals.empty()) m.RecalculateNormals();
  m.MarkChanged();
  return true;
}

// tinygltf calls this for pictures it wants decoded. Answering true without touching the image
// lets the load go on; false would make it fail.
bool Loader(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
  return true;  // pictures are read by name when the model is placed
}

// A picture name that stays beside the model: no folders above it, no absolute paths, no data.
bool SafePictureName(const std::string& uri) {
  // The colon test covers drive letters, data: URIs and web addresses at once. An empty name is
  // what a picture embedded in a .glb has.
  if (uri.empty() || uri.size() > 200 || uri.find(':') != std::string::npos || uri[0] == '/' || uri[0] == '\\') return false;
  // Whole path parts are compared, so "a..b.png" passes while "skins/../../b.png" does not.
  for (const auto& part : fs::path(uri))
    if (part == "..") return false;
  return true;
}

}  // namespace

// Works in passes: file checks, parsing, materials, meshes, nodes, meshes onto nodes, roots. A
// failure in any of them returns null with the reason, and the half-built model goes with its last
// pointer.
std::shared_ptr<Model> Model::Load(const std::string& path, std::string& error) {
  error.clear();
  std::error_code ec;
  // With an error code this does not throw, so `ec` has to be looked at before the size means
  // anything.
  const auto size = fs::file_size(path, ec);
  if (ec || !fs::is_regular_file(path, ec)) {
    error = "cannot read " + path;
    return nullptr;
  }
  // Tested before parsing, so a file that is too big is never read in. The shift turns bytes into
  // MiB for the message: 67108864 >> 20 is 64.
  if (size > kMaxFileBytes) {
    error = path + " is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
    return nullptr;
  }
  tinygltf::TinyGLTF reader;
  reader.SetImageLoader(Loader, nullptr);
  tinygltf::Model g;
  std::string err, warn;
  // Only the exact ending ".glb" selects the binary reader; everything else is read as JSON text.
  const bool binary = fs::path(path).extension() == ".glb";
  const bool ok = binary ? reader.LoadBinaryFromFile(&g, &err, &warn, path) : reader.LoadASCIIFromFile(&g, &err, &warn, path);
  if (!ok) {
    error = path + ": " + (err.empty() ? "not a glTF file" : err);
    return nullptr;
  }
  if (g.nodes.size() > kMaxNodes) {
    error = path + ": more than " + std::to_string(kMaxNodes) + " nodes";
    return nullptr;
  }

  auto model = std::make_shared<Model>();
  model->name = fs::path(path).stem().string();
  // Each glTF material adds exactly one entry, in file order, so a primitive's material number can
  // index our list unchanged.
  for (const tinygltf::Material& gm : g.materials) {
    ModelMaterial m;
    m.name = gm.name;
    const auto& f = gm.pbrMetallicRoughness.baseColorFactor;
    if (f.size() == 4) m.baseColor = Color(ToShown(f[0]), ToShown(f[1]), ToShown(f[2]), static_cast<float>(f[3]));
    if (gm.emissiveFactor.size() == 3)
      m.emission = Color(ToShown(gm.emissiveFactor[0]), ToShown(gm.emissiveFactor[1]), ToShown(gm.emissiveFactor[2]), 1.f);
    // Only BLEND counts as transparent; OPAQUE and MASK both leave this false.
    m.transparent = gm.alphaMode == "BLEND";
    m.unlit = gm.extensions.count("KHR_materials_unlit") > 0;
    const int t = gm.pbrMetallicRoughness.baseColorTexture.index;
    // A material names a texture, which names an image, which names a file. If a link is missing
    // or the name is refused, the material just stays without a picture and the load goes on.
    if (t >= 0 && static_cast<size_t>(t) < g.textures.size()) {
      const int src = g.textures[static_cast<size_t>(t)].source;
      if (src >= 0 && static_cast<size_t>(src) < g.images.size() && SafePictureName(g.images[static_cast<size_t>(src)].uri))
        m.texture = (fs::path(path).parent_path() / g.images[static_cast<size_t>(src)].uri).string();
    }
    model->materials.push_back(m);
  }

  // Meshes as ours, one per primitive.
  struct Part {
    std::shared_ptr<Mesh> mesh;
    // An index into the model's materials, or -1 for none, for which Instantiate() puts in a plain
    // white one.
    int material;
  };
  // Indexed like the file's meshes. Nodes that use the same glTF mesh end up sharing the same Mesh
  // objects.
  std::vector<std::vector<Part>> meshes(g.meshes.size());
  size_t vertices = 0;
  for (size_t i = 0; i < g.meshes.size(); ++i)
    for (const tinygltf::Primitive& prim : g.meshes[i].primitives) {
      auto mesh = std::make_shared<Mesh>();
      mesh->name = g.meshes[i].name;
      if (!ReadPrimitive(g, prim, *mesh, error)) {
        error = path + ": mesh \"" + g.meshes[i].name + "\": " + error;
        return nullptr;
      }
      // ReadPrimitive() limits one primitive, this the whole file: two of 600000 vertices each
      // pass there, but their sum of 1200000 is refused here.
      vertices += mesh->vertexCount();
      if (vertices > kMaxVertices) {
        error = path + ": more than " + std::to_string(kMaxVertices) + " vertices";
        return nullptr;
      }
      // A material number out of range counts as none rather than as an error.
      const int mat = prim.material >= 0 && static_cast<size_t>(prim.material) < model->materials.size() ? prim.material : -1;
      meshes[i].push_back({mesh, mat});
    }

  model->nodes.resize(g.nodes.size());
  for (size_t i = 0; i < g.nodes.size(); ++i) {
    const tinygltf::Node& gn = g.nodes[i];
    ModelNode& n = model->nodes[i];
    // Nameless nodes are called after their position in the file, such as "node3", so Find() can
    // still reach them.
    n.name = gn.name.empty() ? "node" + std::to_string(i) : gn.name;
    if (gn.matrix.size() == 16) {
      glm::mat4 m;
      // Both sides store columns one after the other: k = 12 lands in m[3][0], the X of the
      // translation.
      for (int k = 0; k < 16; ++k) m[k / 4][k % 4] = static_cast<float>(gn.matrix[static_cast<size_t>(k)]);
      glm::vec3 skew(0.f), t(0.f), s(1.f);
      glm::vec4 persp(0.f);
      glm::quat q(1, 0, 0, 0);
      // Fails for a matrix that cannot be taken apart, such as one that flattens everything. Skew
      // and perspective are asked for only because the call returns them; a node has no place for
      // them.
      if (!glm::decompose(m, s, q, t, skew, persp)) {
        error = path + ": node \"" + n.name + "\" has a matrix that is not a placement";
        return nullptr;
      }
      n.position = Mirror(t);
      n.rotation = Mirror(q);
      // Scale is not mirrored, since a factor along X is the same in either direction.
      n.scale = s;
    } else {
      // Parts the file leaves out keep the defaults of ModelNode: no offset, no turn, scale 1.
      if (gn.translation.size() == 3)
        n.position = Mirror(Vector3(gn.translation[0], gn.translation[1], gn.translation[2]));
      // glTF stores x, y, z, w, while the constructor takes w first.
      if (gn.rotation.size() == 4)
        n.rotation = Mirror(Quaternion(static_cast<float>(gn.rotation[3]), static_cast<float>(gn.rotation[0]),
                                       static_cast<float>(gn.rotation[1]), static_cast<float>(gn.rotation[2])));
      if (gn.scale.size() == 3) n.scale = Vector3(gn.scale[0], gn.scale[1], gn.scale[2]);
    }
    for (int c : gn.children) {
      // Catches bad indices and a node that is its own child; longer loops are dealt with when the
      // roots are chosen.
      if (c < 0 || static_cast<size_t>(c) >= g.nodes.size() || static_cast<size_t>(c) == i) {
        error = path + ": node \"" + n.name + "\" has a child that does not exist";
        return nullptr;
      }
      n.children.push_back(c);
    }
  }
  // Meshes on their nodes; a mesh of several primitives adds a child node for each further one.
  for (size_t i = 0; i < g.nodes.size(); ++i) {
    const int mi = g.nodes[i].mesh;
    // A node without a mesh, or whose mesh has no primitives, stays a mere placement.
    if (mi < 0 || static_cast<size_t>(mi) >= meshes.size() || meshes[static_cast<size_t>(mi)].empty()) continue;
    const auto& parts = meshes[static_cast<size_t>(mi)];
    model->nodes[i].mesh = parts[0].mesh;
    model->nodes[i].material = parts[0].material;
    // The extra nodes have the default placement, so they sit exactly on the node they belong to.
    // A node "body" with three primitives gets the children "body_1" and "body_2".
    for (size_t k = 1; k < parts.size(); ++k) {
      ModelNode extra;
      extra.name = model->nodes[i].name + "_" + std::to_string(k);
      extra.mesh = parts[k].mesh;
      extra.material = parts[k].material;
      // Appending may move the whole array, so nodes are reached by index here and not through a
      // kept reference. Going at the end also leaves the file's own node numbers valid.
      model->nodes.push_back(extra);
      model->nodes[i].children.push_back(static_cast<int>(model->nodes.size() - 1));
    }
  }
  // Roots: the default scene's, else every node that is nobody's child. Each node once only.
  std::vector<int> parentCount(model->nodes.size(), 0);
  // Child indices were checked above, so they can be used directly. A child listed twice by the
  // same parent also counts as two and is refused.
  for (const ModelNode& n : model->nodes)
    for (int c : n.children) ++parentCount[static_cast<size_t>(c)];
  for (int c : parentCount)
    if (c > 1) {
      error = path + ": a node has more than one parent";
      return nullptr;
    }
  // A file that names no default scene has -1 here, and its first scene is used.
  const int sceneIndex = g.defaultScene >= 0 ? g.defaultScene : 0;
  if (static_cast<size_t>(sceneIndex) < g.scenes.size()) {
    // A listed node that is also somebody's child is skipped, as its parent will place it.
    for (int r : g.scenes[static_cast<size_t>(sceneIndex)].nodes)
      if (r >= 0 && static_cast<size_t>(r) < g.nodes.size() && parentCount[static_cast<size_t>(r)] == 0) model->roots.push_back(r);
  } else {
    // Only the file's own nodes need looking at: each one added for a further primitive has a
    // parent.
    for (size_t i = 0; i < g.nodes.size(); ++i)
      if (parentCount[i] == 0) model->roots.push_back(static_cast<int>(i));
  }
  // A cycle leaves nodes that no root reaches; they are left out, so nothing loops when placed.
  return model;
}

// The lock is held while the file is read, so threads asking for the same path at once cause a
// single load; requests for other paths wait as well.
std::shared_ptr<const Model> Model::Shared(const std::string& path) {
  static std::mutex lock;
  static std::map<std::string, std::shared_ptr<const Model>> cache;
  std::lock_guard<std::mutex> guard(lock);
  auto it = cache.find(path);
  if (it != cache.end()) return it->second;
  std::string error;
  std::shared_ptr<const Model> m = Load(path, error);
  if (!m) Log::Error("model: " + error);
  // A failure is stored too, as null, so a broken file is neither read nor logged again on later
  // calls.
  cache[path] = m;
  return m;
}

// Names need not be unique; the first match in node order wins, with file nodes ahead of the added
// ones.
int Model::Find(const std::string& nodeName) const {
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].name == nodeName) return static_cast<int>(i);
  return -1;
}

// Objects and materials are made new on each call, while meshes come from the model and pictures
// from a map shared by all models, keyed by path.
GameObject* Model::Instantiate(Transform* parent, const std::string& objectName) const {
  static std::map<std::string, std::shared_ptr<Texture>> pictures;
  std::vector<std::shared_ptr<Material>> mats;
  for (const ModelMaterial& mm : materials) {
    std::shared_ptr<Texture> tex;
    if (!mm.texture.empty()) {
      auto& slot = pictures[mm.texture];
      // A slot that is still null is tried again on the next use.
      if (!slot) slot = Texture::LoadFile(mm.texture);
      tex = slot;
    }
    auto m = Material::Create(mm.baseColor, tex, mm.name);
    m->emissionColor = mm.emission;
    m->unlit = mm.unlit;
    m->transparent = mm.transparent;
    mats.push_back(m);
  }
  // Shared by all nodes of this copy that have a mesh but no material.
  auto plain = Material::Create(Color::white(), nullptr, "default");
  std::vector<bool> placed(nodes.size(), false);
  // Held in a named std::function so that it can call itself. A parent is created before its
  // children, because they need its transform to hang from.
  std::function<GameObject*(int, Transform*)> place = [&](int i, Transform* under) -> GameObject* {
    if (placed[static_cast<size_t>(i)]) return nullptr;  // a cycle in a broken file
    placed[static_cast<size_t>(i)] = true;
    const ModelNode& n = nodes[static_cast<size_t>(i)];
    GameObject* g = GameObject::Create(n.name, under);
    Transform* t = g->transform();
    t->set_localPosition(n.position);
    t->set_localRotation(n.rotation);
    t->set_localScale(n.scale);
    if (n.mesh)
      g->AddComponent<MeshRenderer>(n.mesh, n.material >= 0 ? mats[static_cast<size_t>(n.material)] : plain);
    for (int c : n.children) place(c, t);
    return g;
  };
  // With a single root there is no need for a group: the root itself takes the new name, while the
  // nodes below keep theirs for lookup by name.
  if (roots.size() == 1) {
    GameObject* g = place(roots[0], parent);
    if (g && !objectName.empty()) g->name = objectName;
    return g;
  }
  // Reached with several roots or with none; a model without roots gives an empty object, not
  // null.
  GameObject* group = GameObject::Create(objectName.empty() ? name : objectName, parent);
  for (int r : roots) place(r, group->transform());
  return group;
}

// Measured in the model's own space, with the roots at the origin's frame and no parent object
// taken into account.
Bounds Model::ComputeBounds() const {
  bool any = false;
  Vector3 lo(0.f), hi(0.f);
  std::function<void(int, const glm::mat4&, int)> walk = [&](int i, const glm::mat4& above, int depth) {
    // Nothing here marks visited nodes, so the depth is what ends the walk if a tree put together
    // in code contains a loop.
    if (depth > 64) return;
    const ModelNode& n = nodes[static_cast<size_t>(i)];
    // A vertex is scaled first, then turned, then moved, and after that goes through the
    // placements of the nodes above.
    glm::mat4 m = above * glm::translate(glm::mat4(1.f), n.position) * glm::mat4_cast(n.rotation) *
                  glm::scale(glm::mat4(1.f), n.scale);
    if (n.mesh)
      for (const Vector3& v : n.mesh->vertices) {
        Vector3 w = Vector3(m * glm::vec4(v, 1.f));
        // The first vertex sets both corners. Starting from zero would pull the origin in: a model
        // from x = 5 to 7 would get a box from 0 to 7.
        lo = any ? glm::min(lo, w) : w;
        hi = any ? glm::max(hi, w) : w;
        any = true;
      }
    for (int c : n.children) walk(c, m, depth + 1);
  };
  for (int r : roots) walk(r, glm::mat4(1.f), 0);
  // Corners at -1 and 3 give a centre of 1 and extents of 2. Without any vertex both corners are
  // still zero, so the box is a point at the origin.
  Bounds b;
  b.center = (lo + hi) * 0.5f;
  b.extents = (hi - lo) * 0.5f;
  return b;
}

// ---- writing -------------------------------------------------------------------------------------

bool Model::Save(const std::string& gltfPath, std::string& error) const {
  tinygltf::Model g;
  g.asset.version = "2.0";
  g.asset.generator = "busgame modelgen";
  // Named relative to the .gltf: "models/bus.gltf" refers to "bus.bin", so the two can be moved
  // together.
  const std::string binName = fs::path(gltfPath).stem().string() + ".bin";
  tinygltf::Buffer buffer;
  buffer.uri = binName;
  // glTF wants data to start at a multiple of its component's size, and 4 suits all types written
  // here. Three 16-bit indices take 6 bytes, so 2 zeros follow before the next block.
  auto align = [&] {
    while (buffer.data.size() % 4) buffer.data.push_back(0);
  };
  // Appends a block to the common buffer and returns its view's index. The padding has to come
  // before the offset is noted, or the view would start too early.
  auto addView = [&](const void* bytes, size_t size, int target) {
    align();
    tinygltf::BufferView v;
    v.buffer = 0;
    v.byteOffset = buffer.data.size();
    v.byteLength = size;
    v.target = target;
    const auto* p = static_cast<const unsigned char*>(bytes);
    buffer.data.insert(buffer.data.end(), p, p + size);
    g.bufferViews.push_back(v);
    return static_cast<int>(g.bufferViews.size() - 1);
  };
  // `f` holds count times the type's number of components, flat. Bounds are asked for with
  // positions only, where glTF requires them.
  auto addFloats = [&](const std::vector<float>& f, int type, size_t count, bool withBounds) {
    tinygltf::Accessor a;
    a.bufferView = addView(f.data(), f.size() * sizeof(float), TINYGLTF_TARGET_ARRAY_BUFFER);
    a.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    a.type = type;
    a.count = count;
    if (withBounds && count) {
      const int k = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(type));
      a.minValues.assign(static_cast<size_t>(k), 1e30);
      a.maxValues.assign(static_cast<size_t>(k), -1e30);
      for (size_t i = 0; i < count; ++i)
        for (int c = 0; c < k; ++c) {
          // The values were rounded before they came here, so the bounds match the stored floats
          // exactly.
          double v = f[i * static_cast<size_t>(k) + static_cast<size_t>(c)];
          a.minValues[static_cast<size_t>(c)] = std::min(a.minValues[static_cast<size_t>(c)], v);
          a.maxValues[static_cast<size_t>(c)] = std::max(a.maxValues[static_cast<size_t>(c)], v);
        }
    }
    g.accessors.push_back(a);
    return static_cast<int>(g.accessors.size() - 1);
  };

  bool anyUnlit = false;
  for (const ModelMaterial& mm : materials) {
    tinygltf::Material m;
    m.name = mm.name;
    // Colours go back to linear light; alpha is only rounded, as Load() takes it over unchanged.
    m.pbrMetallicRoughness.baseColorFactor = {Tidy(ToLinear(mm.baseColor.r)), Tidy(ToLinear(mm.baseColor.g)),
                                              Tidy(ToLinear(mm.baseColor.b)), Tidy(mm.baseColor.a)};
    // Our materials hold neither value, so both are fixed. Left out, metallic would default to 1
    // and other programs would show bare metal.
    m.pbrMetallicRoughness.metallicFactor = 0.0;
    m.pbrMetallicRoughness.roughnessFactor = 0.7;
    m.emissiveFactor = {Tidy(ToLinear(mm.emission.r)), Tidy(ToLinear(mm.emission.g)), Tidy(ToLinear(mm.emission.b))};
    if (mm.transparent) m.alphaMode = "BLEND";
    if (mm.unlit) {
      // The extension has no settings: its presence alone is the flag, and Load() tests just that.
      m.extensions["KHR_materials_unlit"] = tinygltf::Value(tinygltf::Value::Object());
      anyUnlit = true;
    }
    if (!mm.texture.empty()) {
      tinygltf::Image img;
      // Takes off the folder that Load() put in front: "models/red.png" is written as "red.png".
      img.uri = fs::path(mm.texture).filename().string();
      g.images.push_back(img);
      tinygltf::Texture t;
      t.source = static_cast<int>(g.images.size() - 1);
      g.textures.push_back(t);
      m.pbrMetallicRoughness.baseColorTexture.index = static_cast<int>(g.textures.size() - 1);
    }
    g.materials.push_back(m);
  }
  // glTF requires every extension in use to be listed at the top of the file.
  if (anyUnlit) g.extensionsUsed.push_back("KHR_materials_unlit");

  std::map<const Mesh*, int> written;  // a mesh on several nodes is stored once
  for (const ModelNode& n : nodes) {
    tinygltf::Node gn;
    gn.name = n.name;
    const Vector3 t = Mirror(n.position);
    const Quaternion q = Mirror(n.rotation);
    // Placement values equal to glTF's defaults are left out, and reading fills them in again.
    if (glm::dot(t, t) > 0.f) gn.translation = {Tidy(t.x), Tidy(t.y), Tidy(t.z)};
    // A w of 1 or -1 both mean no turn, hence the absolute value.
    if (std::fabs(q.w) < 1.f - 1e-7f) gn.rotation = {Tidy(q.x), Tidy(q.y), Tidy(q.z), Tidy(q.w)};
    if (n.scale != Vector3(1.f)) gn.scale = {Tidy(n.scale.x), Tidy(n.scale.y), Tidy(n.scale.z)};
    // Indices carry over because each node, with or without a mesh, is written exactly once and in
    // order; the roots below rely on this too.
    gn.children = n.children;
    auto already = n.mesh ? written.find(n.mesh.get()) : written.end();
    // In glTF the material belongs to the mesh's primitive, so a stored mesh can be reused only
    // with the same material. One wheel used with materials 0, 0 and 1 is stored twice, and the
    // map then remembers the later copy.
    if (already != written.end() && g.meshes[static_cast<size_t>(already->second)].primitives[0].material == n.material) {
      gn.mesh = already->second;
    } else if (n.mesh && n.mesh->vertexCount() > 0) {
      const Mesh& m = *n.mesh;
      const size_t count = m.vertexCount();
      tinygltf::Primitive prim;
      prim.mode = TINYGLTF_MODE_TRIANGLES;
      prim.material = n.material;
      std::vector<float> f;
      auto rounded = [](float v) { return static_cast<float>(Tidy(v)); };
      for (const Vector3& v : m.vertices) f.insert(f.end(), {rounded(-v.x), rounded(v.y), rounded(v.z)});
      prim.attributes["POSITION"] = addFloats(f, TINYGLTF_TYPE_VEC3, count, true);
      // An attribute is written only when it has one value per vertex, which is what
      // ReadPrimitive() demands when reading it back.
      if (m.normals.size() == count) {
        f.clear();
        for (const Vector3& v : m.normals) f.insert(f.end(), {rounded(-v.x), rounded(v.y), rounded(v.z)});
        prim.attributes["NORMAL"] = addFloats(f, TINYGLTF_TYPE_VEC3, count, false);
      }
      if (m.uv.size() == count) {
        f.clear();
        for (const Vector2& v : m.uv) f.insert(f.end(), {rounded(v.x), rounded(1.f - v.y)});
        prim.attributes["TEXCOORD_0"] = addFloats(f, TINYGLTF_TYPE_VEC2, count, false);
      }
      if (m.colors.size() == count) {
        f.clear();
        for (const Color& c : m.colors)
          f.insert(f.end(), {static_cast<float>(Tidy(ToLinear(c.r))), static_cast<float>(Tidy(ToLinear(c.g))),
                             static_cast<float>(Tidy(ToLinear(c.b))), rounded(c.a)});
        prim.attributes["COLOR_0"] = addFloats(f, TINYGLTF_TYPE_VEC4, count, false);
      }
      // Indices, turned round for glTF's winding.
      std::vector<uint32_t> idx(m.triangles);
      for (size_t i = 0; i + 2 < idx.size(); i += 3) std::swap(idx[i + 1], idx[i + 2]);
      tinygltf::Accessor a;
      a.type = TINYGLTF_TYPE_SCALAR;
      a.count = idx.size();
      // With 65535 vertices the highest index is 65534, which fits in 16 bits and stays clear of
      // 65535, a value glTF reserves. One vertex more switches to 32 bits.
      if (count <= 65535) {
        std::vector<uint16_t> small(idx.begin(), idx.end());
        a.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
        a.bufferView = addView(small.data(), small.size() * 2, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
      } else {
        a.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
        a.bufferView = addView(idx.data(), idx.size() * 4, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
      }
      g.accessors.push_back(a);
      prim.indices = static_cast<int>(g.accessors.size() - 1);
      tinygltf::Mesh gm;
      // A mesh without a name borrows that of the first node that stores it.
      gm.name = n.mesh->name.empty() ? n.name : n.mesh->name;
      gm.primitives.push_back(prim);
      g.meshes.push_back(gm);
      gn.mesh = static_cast<int>(g.meshes.size() - 1);
      written[n.mesh.get()] = gn.mesh;
    }
    g.nodes.push_back(gn);
  }
  align();
  // The buffer is copied into the model only now that every block is in it. It becomes number 0,
  // the one all views already refer to.
  g.buffers.push_back(buffer);
  tinygltf::Scene scene;
  scene.name = name;
  scene.nodes = roots;
  g.scenes.push_back(scene);
  g.defaultScene = 0;

  tinygltf::TinyGLTF writer;
  // The flags keep pictures and buffer in files of their own and ask for indented text rather than
  // a .glb.
  if (!writer.WriteGltfSceneToFile(&g, gltfPath, false, false, true, false)) {
    error = "cannot write " + gltfPath;
    return false;
  }
  return true;
}

}  // namespace engine
