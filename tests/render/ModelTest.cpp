// glTF models: what we write reads back the same, files from elsewhere land the right way round
// in our left-handed world, and broken files are refused with a reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Model.h"

using namespace engine;

namespace {

// Writes glTF files into a scratch directory, loads them through Model and compares the result
// with a model built in code or with values known by hand. Sample() supplies that model to the
// round-trip and placement tests, while the other two write their JSON as text. The directory name
// carries the process id, so test processes running side by side keep apart, and TearDown removes
// it so no test sees another's files. The engine is reset on both sides of each test because
// placing a model creates game objects.
class ModelFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    dir_ = std::filesystem::temp_directory_path() / ("busgame-model-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    Engine::Reset();
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // The temporary stream is closed at the end of the statement, so the text is on disk before a
  // test goes on to load it. An existing file of that name is replaced.
  void Write(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }
  // Opened as binary so that the byte-for-byte comparisons see the file unaltered. A file that
  // cannot be opened gives an empty string.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // A small bus-like tree: a painted body with a glowing lamp under it, a turned wheel beside it.
  static Model Sample() {
    Model m;
    m.name = "sample";
    m.materials.push_back({"Paint", Color(1.f, 0.76f, 0.05f), Color(0.f, 0.f, 0.f), "", false, false});
    m.materials.push_back({"LampGlass", Color(0.9f, 0.9f, 0.8f, 0.5f), Color(0.5f, 0.45f, 0.2f), "", true, true});
    auto body = Mesh::Box({2.f, 1.f, 4.f});
    // Only the body has vertex colours, so the round trip covers meshes with and without them.
    body->colors.assign(body->vertexCount(), Color(0.5f, 0.25f, 1.f));
    // Children and roots are indices into m.nodes, so the order in the list below matters: 0 is
    // Bus, 1 Chassis, 2 HeadLampR, 3 WheelModelFR. The root holds no mesh and has material -1; the
    // lamp hangs from the chassis, so its position is relative to it.
    ModelNode root{"Bus", {0.f, 0.f, 0.f}, Quat::identity(), Vector3(1.f), nullptr, -1, {1, 3}};
    ModelNode chassis{"Chassis", {0.f, 0.6f, 0.f}, Quat::identity(), Vector3(1.f), body, 0, {2}};
    ModelNode lamp{"HeadLampR", {0.7f, 0.2f, 2.05f}, Quat::identity(), Vector3(1.f), Mesh::Box({0.3f, 0.2f, 0.05f}), 1, {}};
    ModelNode wheel{"WheelModelFR", {1.05f, 0.5f, 1.4f}, Quat::Euler(0.f, 30.f, 90.f), Vector3(1.f, 0.5f, 1.f),
                    Mesh::Cylinder(0.5f, 0.3f, 12), 0, {}};
    m.nodes = {root, chassis, lamp, wheel};
    m.roots = {0};
    return m;
  }

  std::filesystem::path dir_;
};

}  // namespace

TEST_F(ModelFiles, WhatWeWriteReadsBackTheSame) {
  const Model out = Sample();
  std::string error;
  ASSERT_TRUE(out.Save(Path("sample.gltf"), error)) << error;
  // The binary part takes the name of the .gltf beside it.
  EXPECT_TRUE(std::filesystem::exists(Path("sample.bin")));
  auto in = Model::Load(Path("sample.gltf"), error);
  ASSERT_TRUE(in) << error;
  ASSERT_EQ(in->nodes.size(), out.nodes.size());
  ASSERT_EQ(in->roots, out.roots);
  for (size_t i = 0; i < out.nodes.size(); ++i) {
    const ModelNode &a = out.nodes[i], &b = in->nodes[i];
    SCOPED_TRACE(a.name);
    EXPECT_EQ(b.name, a.name);
    EXPECT_LT(glm::length(b.position - a.position), 1e-5f);
    // A quaternion and its negative are the same rotation, so the dot product may come back near 1
    // or near -1; hence the absolute value.
    EXPECT_GT(std::fabs(glm::dot(b.rotation, a.rotation)), 1.f - 1e-5f);
    EXPECT_LT(glm::length(b.scale - a.scale), 1e-5f);
    EXPECT_EQ(b.children, a.children);
    EXPECT_EQ(b.material, a.material);
    ASSERT_EQ(bool(b.mesh), bool(a.mesh));
    if (!a.mesh) continue;
    ASSERT_EQ(b.mesh->vertexCount(), a.mesh->vertexCount());
    // Indices are compared exactly: any change of winding made on writing must be undone on
    // reading, down to the order of corners in each triangle.
    EXPECT_EQ(b.mesh->triangles, a.mesh->triangles);
    for (size_t v = 0; v < a.mesh->vertexCount(); ++v) {
      ASSERT_LT(glm::length(b.mesh->vertices[v] - a.mesh->vertices[v]), 1e-5f);
      ASSERT_LT(glm::length(b.mesh->normals[v] - a.mesh->normals[v]), 1e-5f);
      ASSERT_LT(glm::length(b.mesh->uv[v] - a.mesh->uv[v]), 1e-5f);
    }
    if (!a.mesh->colors.empty()) {
      ASSERT_EQ(b.mesh->colors.size(), a.mesh->colors.size());
      EXPECT_NEAR(b.mesh->colors[0].r, 0.5f, 1e-3f);
      EXPECT_NEAR(b.mesh->colors[0].g, 0.25f, 1e-3f);
    }
  }
  ASSERT_EQ(in->materials.size(), 2u);
  const ModelMaterial& glass = in->materials[1];
  EXPECT_EQ(glass.name, "LampGlass");
  EXPECT_NEAR(glass.baseColor.r, 0.9f, 1e-3f);
  EXPECT_NEAR(glass.baseColor.a, 0.5f, 1e-3f);
  EXPECT_NEAR(glass.emission.g, 0.45f, 1e-3f);
  EXPECT_TRUE(glass.unlit);
  EXPECT_TRUE(glass.transparent);
  EXPECT_FALSE(in->materials[0].unlit);

  // The same model written again is the same file, to the byte.
  ASSERT_TRUE(out.Save(Path("again.gltf"), error)) << error;
  std::string first = Read(Path("sample.gltf")), second = Read(Path("again.gltf"));
  const std::string from = "\"sample.bin\"", to = "\"again.bin\"";
  // The .gltf names its .bin, so that one name must differ between the two files. It is swapped
  // before comparing, quotes included so that only the whole string matches.
  first.replace(first.find(from), from.size(), to);
  EXPECT_EQ(first, second);
  EXPECT_EQ(Read(Path("sample.bin")), Read(Path("again.bin")));
}

TEST_F(ModelFiles, AFileFromElsewhereFacesForwardWithItsLeftOnTheLeft) {
  // One triangle in glTF's own frame: a door on the model's left (+X there), facing left and
  // wound counter-clockwise as glTF wants; the node moved 2 m to the model's left.
  const float tri[9] = {1.f, 0.f, 0.f, 1.f, 1.f, 0.f, 1.f, 0.f, 1.f};
  // Nine floats make the 36 bytes that byteLength states below. They are copied in the machine's
  // own byte order, which has to be little-endian to match glTF.
  std::string bytes(reinterpret_cast<const char*>(tri), sizeof tri);
  static const char* kB64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string b64;
  // Base64: three bytes are packed into 24 bits and cut into four 6-bit indices. The first three
  // bytes of 1.f are 00 00 80, so v is 128 and the output is AACA. 36 bytes divide evenly by
  // three, so no '=' is written here.
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | (i + 1 < bytes.size() ? uint32_t(uint8_t(bytes[i + 1])) << 8 : 0) |
                 (i + 2 < bytes.size() ? uint32_t(uint8_t(bytes[i + 2])) : 0);
    b64 += kB64[v >> 18 & 63];
    b64 += kB64[v >> 12 & 63];
    b64 += i + 1 < bytes.size() ? kB64[v >> 6 & 63] : '=';
    b64 += i + 2 < bytes.size() ? kB64[v & 63] : '=';
  }
  // The primitive has neither indices nor normals, so the loader has to take the vertices in order
  // and work out the normals itself.
  Write("door.gltf", std::string(R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
    "nodes":[{"name":"Door","mesh":0,"translation":[2,0,0]}],
    "meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],
    "accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[1,0,0],"max":[1,1,1]}],
    "bufferViews":[{"buffer":0,"byteLength":36}],
    "buffers":[{"byteLength":36,"uri":"data:application/octet-stream;base64,)") + b64 + R"("}]})");
  std::string error;
  auto m = Model::Load(Path("door.gltf"), error);
  ASSERT_TRUE(m) << error;
  ASSERT_EQ(m->nodes.size(), 1u);
  const ModelNode& door = m->nodes[0];
  // Our left is -X.
  EXPECT_FLOAT_EQ(door.position.x, -2.f);
  ASSERT_EQ(door.mesh->vertexCount(), 3u);
  // The node's 2 m stay in its position and are not baked into the mesh: x is -1 here, not -3.
  for (const Vector3& v : door.mesh->vertices) EXPECT_FLOAT_EQ(v.x, -1.f);
  // Made without normals: worked out from the winding, they must point to the model's left.
  for (const Vector3& n : door.mesh->normals) EXPECT_LT(n.x, -0.99f);
  const auto& t = door.mesh->triangles;
  // The corners as written give a cross product of (1,0,0). Negating x alone turns them into
  // (-1,0,0), (-1,1,0), (-1,0,1), whose cross product is still (1,0,0), so two corners must also
  // change places for the face to point to -X.
  Vector3 face = glm::cross(door.mesh->vertices[t[1]] - door.mesh->vertices[t[0]],
                            door.mesh->vertices[t[2]] - door.mesh->vertices[t[0]]);
  EXPECT_LT(face.x, 0.f) << "wound to face out in our convention";
}

TEST_F(ModelFiles, BrokenFilesAreRefusedWithAReason) {
  // Left open after a comma: each case adds its own members and the closing brace.
  const std::string head = R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[0]}],)";
  // Sixteen base64 characters hold 12 bytes, room for exactly one VEC3 of floats. The accessor
  // case asks for 30 of them, 360 bytes.
  const std::string buf = R"("buffers":[{"byteLength":12,"uri":"data:application/octet-stream;base64,AAAAAAAAAAAAAAAA"}])";
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"not json", "this is not a model"},
      {"accessor past its buffer",
       head + R"("nodes":[{"mesh":0}],"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],
         "accessors":[{"bufferView":0,"componentType":5126,"count":30,"type":"VEC3"}],
         "bufferViews":[{"buffer":0,"byteLength":12}],)" + buf + "}"},
      {"index past the vertices",
       head + R"("nodes":[{"mesh":0}],"meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],
         "accessors":[{"bufferView":0,"componentType":5126,"count":1,"type":"VEC3"},
                      {"bufferView":1,"componentType":5121,"count":3,"type":"SCALAR"}],
         "bufferViews":[{"buffer":0,"byteLength":12},{"buffer":1,"byteLength":3}],
         "buffers":[{"byteLength":12,"uri":"data:application/octet-stream;base64,AAAAAAAAAAAAAAAA"},
                    {"byteLength":3,"uri":"data:application/octet-stream;base64,AAAF"}]})"},
      {"child that does not exist", head + R"("nodes":[{"children":[7]}]})"},
      {"node with two parents", head + R"("nodes":[{"children":[2]},{"children":[2]},{}]})"},
      {"lines instead of triangles",
       head + R"("nodes":[{"mesh":0}],"meshes":[{"primitives":[{"attributes":{"POSITION":0},"mode":1}]}],
         "accessors":[{"bufferView":0,"componentType":5126,"count":1,"type":"VEC3"}],
         "bufferViews":[{"buffer":0,"byteLength":12}],)" + buf + "}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("broken.gltf", c.text);
    // Fresh for each case, so a reason left by the one before cannot satisfy the check.
    std::string error;
    EXPECT_EQ(Model::Load(Path("broken.gltf"), error), nullptr);
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  EXPECT_EQ(Model::Load(Path("missing.gltf"), error), nullptr);
  // The reason must name the file that could not be found.
  EXPECT_NE(error.find("missing.gltf"), std::string::npos);
}

TEST_F(ModelFiles, PlacedCopiesHaveTheirOwnMaterials) {
  const Model m = Sample();
  // The given name replaces the root node's "Bus", so the paths looked up below start at its
  // children.
  GameObject* a = m.Instantiate(nullptr, "BusA");
  GameObject* b = m.Instantiate(nullptr, "BusB");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->name, "BusA");
  Transform* lampA = a->transform()->Find("Chassis/HeadLampR");
  Transform* lampB = b->transform()->Find("Chassis/HeadLampR");
  ASSERT_NE(lampA, nullptr);
  ASSERT_NE(lampB, nullptr);
  auto* ra = lampA->gameObject()->GetComponent<MeshRenderer>();
  auto* rb = lampB->gameObject()->GetComponent<MeshRenderer>();
  ASSERT_NE(ra, nullptr);
  // Materials are compared by pointer: changing the lamp on one bus must not change it on the
  // other. Slot 0 is the renderer's own first slot, though the lamp's material is number 1 in the
  // model.
  EXPECT_NE(ra->materials[0], rb->materials[0]);
  EXPECT_TRUE(ra->materials[0]->unlit);
  EXPECT_EQ(a->transform()->Find("WheelModelFR")->localScale(), Vector3(1.f, 0.5f, 1.f));
  // The model's box takes in every part where the tree puts it.
  Bounds box = m.ComputeBounds();
  // Wheel centre 0.5 less radius 0.5 gives 0, while the body's underside is at 0.6 - 0.5 = 0.1.
  // The wheel's 0.5 scale runs along its axle and leaves the radius alone.
  EXPECT_NEAR(box.center.y - box.extents.y, 0.f, 1e-4f);     // the wheel stands on the ground
  // Lamp centre 2.05 plus half its 0.05 depth; the body ends at 2.0.
  EXPECT_NEAR(box.center.z + box.extents.z, 2.075f, 1e-4f);  // the lamp's front
}
