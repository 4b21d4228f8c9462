// Draws real frames in a 320×200 window and checks the pixels of the screenshot.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Occluders.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/UiDrawList.h"
#include "engine/render/Window.h"

using namespace engine;

namespace {

struct Rgb {
  int r, g, b;
};

class RenderDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    RenderSettings::Reset();
    UiDrawList::Current().Clear();
    Screen::fullScreen = false;
    ASSERT_TRUE(window.Open("render test", 320, 200, false)) << "no display";
    renderer = &Renderer::Install(&window);

    GameObject* camObj = GameObject::Create("Main Camera");
    camObj->tag = "MainCamera";
    camera = camObj->AddComponent<Camera>();
    camera->fieldOfView = 60.f;

    GameObject* sunObj = GameObject::Create("Sun");
    sunObj->AddComponent<Light>(LightType::Directional);
    sunObj->transform()->set_rotation(Quat::LookRotation({0.f, -0.5f, 1.f}));

    boxMaterial = Material::Create(Color(0.9f, 0.1f, 0.1f));
    GameObject* box = GameObject::Create("Box");
    box->transform()->set_position({0.f, 0.f, 5.f});
    box->AddComponent<MeshRenderer>(Mesh::Box({2.f, 2.f, 2.f}), boxMaterial);
  }
  void TearDown() override {
    Renderer::Uninstall();
    Engine::Reset();
    window.Close();
  }

  // One frame through the game loop, then the picture.
  void Frame() {
    Engine::Frame(1.f / 60.f);
    int w = 0, h = 0;
    ASSERT_TRUE(renderer->ReadPixels(pixels, w, h));
    ASSERT_EQ(w, Screen::width);
    ASSERT_EQ(h, Screen::height);
  }
  // A static box of `size` standing round `at`, merged with the town's batches.
  static GameObject* AddStaticBox(const char* name, Vector3 at, Vector3 size, const std::shared_ptr<Material>& m) {
    GameObject* g = GameObject::Create(name);
    g->transform()->set_position(at);
    g->AddComponent<MeshRenderer>(Mesh::Box(size), m)->isStatic = true;
    return g;
  }
  // The stage of the still camera's tests: the camera still above a grey floor (of `floor`) and a
  // red pillar, the sun from behind the left, and a blue board to move about; returns the board.
  GameObject* StillStage(const std::shared_ptr<Material>& floor) {
    GameObject::Find("Box")->SetActive(false);
    camera->keepStillPicture = true;
    camera->transform()->set_position({0.f, 9.f, -12.f});
    camera->transform()->LookAt(Vector3{0.f, 0.f, 2.f});
    Light* sun = GameObject::Find("Sun")->GetComponent<Light>();
    sun->transform()->set_rotation(Quat::Euler(55.f, 30.f, 0.f));
    sun->shadowStrength = 0.7f;
    AddStaticBox("Floor", {0.f, -0.5f, 0.f}, {40.f, 1.f, 40.f}, floor);
    AddStaticBox("Pillar", {-3.f, 1.5f, 4.f}, {1.f, 3.f, 1.f}, Material::Create(Color(0.9f, 0.2f, 0.1f)));
    GameObject* board = GameObject::Create("Board");
    board->AddComponent<MeshRenderer>(Mesh::Box({2.f, 0.2f, 2.f}), Material::Create(Color(0.1f, 0.1f, 0.9f)));
    return board;
  }
  // An interface quad for this frame, turned about its bottom-left corner.
  static void AddQuad(Rect r, Color c, std::shared_ptr<Texture> t = nullptr, Rect clip = {0, 0, 0, 0}, float turn = 0.f) {
    DrawQuad q;
    q.rect = r;
    q.color = c;
    q.texture = std::move(t);
    q.clip = clip;
    q.rotationDegrees = turn;
    q.pivot = {r.x, r.y};
    UiDrawList::Current().Add(q);
  }
  // One frame with `t` drawn over the middle of the window (x 100-220, y 60-120).
  void FramePicture(const std::shared_ptr<Texture>& t) {
    DrawQuad q;
    q.rect = {100, 60, 120, 60};
    q.texture = t;
    UiDrawList::Current().Add(q);
    Frame();
  }
  // One frame more of a run played to compare: its picture and figures.
  void FrameInto(std::vector<std::vector<uint8_t>>& frames, std::vector<Renderer::Stats>& stats) {
    Frame();
    frames.push_back(pixels);
    stats.push_back(renderer->stats());
  }
  static Light* AddLamp(Vector3 at, float range, Color c) {
    GameObject* g = GameObject::Create("Lamp");
    g->transform()->set_position(at);
    Light* l = g->AddComponent<Light>(LightType::Point);
    l->color = c;
    l->intensity = 2.f;
    l->range = range;
    return l;
  }
  // Pixel at x, y counted from the bottom-left, as the interface places things.
  Rgb At(int x, int y) const {
    size_t i = (static_cast<size_t>(Screen::height - 1 - y) * static_cast<size_t>(Screen::width) + static_cast<size_t>(x)) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
  }
  // A grey floor 40 m square seen from `height` metres straight above, the sun turned by `sunEuler`
  // (degrees) and casting shadows at 0.6.
  void FloorFromAbove(float height, Vector3 sunEuler) {
    GameObject::Find("Box")->SetActive(false);
    camera->transform()->set_position({0.f, height, 0.f});
    camera->transform()->set_rotation(Quat::Euler(90.f, 0.f, 0.f));
    Light* sun = GameObject::Find("Sun")->GetComponent<Light>();
    sun->transform()->set_rotation(Quat::Euler(sunEuler.x, sunEuler.y, sunEuler.z));
    sun->shadowStrength = 0.6f;
    AddStaticBox("Floor", {0.f, -0.5f, 0.f}, {40.f, 1.f, 40.f}, Material::Create(Color(0.5f, 0.5f, 0.5f)));
  }
  // Grey pixels (a floor in shadow or not) clearly darker than the brightest grey one, looked at
  // every `step` pixels of the 320x200 picture: how much of the floor lies in shadow.
  int ShadowedGreyPixels(int step) const {
    int brightest = 0, dark = 0;
    for (int pass = 0; pass < 2; ++pass)
      for (int y = 0; y < 200; y += step)
        for (int x = 0; x < 320; x += step) {
          const Rgb c = At(x, y);
          if (std::abs(c.r - c.b) >= 20) continue;
          if (pass == 0) brightest = std::max(brightest, c.r + c.g + c.b);
          else dark += c.r + c.g + c.b < brightest * 3 / 4;
        }
    return dark;
  }

  Window window;
  Renderer* renderer = nullptr;
  Camera* camera = nullptr;
  std::shared_ptr<Material> boxMaterial;
  std::vector<uint8_t> pixels;
};

bool Near(Rgb a, Rgb b, int tol = 6) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

// Bytes that differ between two pictures of the same size.
size_t DifferingBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t n = 0;
  for (size_t k = 0; k < a.size() && k < b.size(); ++k) n += a[k] != b[k];
  return n;
}

std::string Str(Rgb c) {
  char text[48];
  std::snprintf(text, sizeof text, "(%d,%d,%d)", c.r, c.g, c.b);
  return text;
}

}  // namespace

TEST_F(RenderDisplay, WindowHasGl33AndTracksSize) {
  EXPECT_EQ(Screen::width, 320);
  EXPECT_EQ(Screen::height, 200);
  int major = 0, minor = 0;
  ASSERT_EQ(std::sscanf(window.glVersion().c_str(), "%d.%d", &major, &minor), 2) << window.glVersion();
  EXPECT_GE(major * 10 + minor, 33) << window.glVersion();
  EXPECT_TRUE(Log::Contains("OpenGL"));
}

TEST_F(RenderDisplay, BoxOnSkyWithInterfaceQuads) {
  // A plain quad, a picture whose top row is yellow and bottom row blue, and a quad clipped to
  // its left half.
  UiDrawList& ui = UiDrawList::Current();
  DrawQuad plain;
  plain.rect = {10, 10, 40, 30};
  plain.color = Color(0.2f, 0.4f, 0.9f);
  ui.Add(plain);

  std::vector<uint8_t> px = {255, 255, 0, 255, 255, 255, 0, 255,   // top row: yellow
                             0, 0, 255, 255, 0, 0, 255, 255};      // bottom row: blue
  DrawQuad pic;
  pic.rect = {260, 10, 40, 40};
  pic.texture = std::make_shared<Texture>(2, 2, px, "halves");
  ui.Add(pic);

  DrawQuad clipped;
  clipped.rect = {100, 150, 80, 30};
  clipped.color = Color(0.f, 1.f, 0.f);
  clipped.clip = {100, 150, 40, 30};
  ui.Add(clipped);

  // Rotated a quarter turn about its corner: a 40×10 bar at (200,100) becomes 10×40 to its left.
  DrawQuad turned;
  turned.rect = {200, 100, 40, 10};
  turned.pivot = {200, 100};
  turned.rotationDegrees = 90.f;
  turned.color = Color(1.f, 0.f, 1.f);
  ui.Add(turned);

  Frame();
  Rgb centre = At(160, 100);
  EXPECT_GT(centre.r, 150) << Str(centre);
  EXPECT_LT(centre.g, 60) << Str(centre);
  EXPECT_LT(centre.b, 60) << Str(centre);

  Rgb sky = At(160, 195);
  EXPECT_GT(sky.r + sky.g + sky.b, 150) << Str(sky);
  EXPECT_GT(sky.b, sky.r) << "a clear day is bluer than red " << Str(sky);

  struct Case {
    int x, y;
    Rgb want;
    const char* what;
  } cases[] = {
      {30, 25, {51, 102, 230}, "plain quad"},
      {280, 42, {255, 255, 0}, "top of the picture is its first row"},
      {280, 18, {0, 0, 255}, "bottom of the picture is its last row"},
      {120, 165, {0, 255, 0}, "inside the clip"},
      {195, 120, {255, 0, 255}, "rotated bar, left of its pivot"},
  };
  for (const Case& c : cases) EXPECT_TRUE(Near(At(c.x, c.y), c.want, 12)) << c.what << ": " << Str(At(c.x, c.y));
  EXPECT_FALSE(Near(At(160, 165), {0, 255, 0}, 60)) << "clipped part drawn: " << Str(At(160, 165));
  EXPECT_FALSE(Near(At(230, 105), {255, 0, 255}, 60)) << "unrotated bar drawn: " << Str(At(230, 105));
  EXPECT_TRUE(UiDrawList::Current().quads().empty()) << "the list is drained after drawing";

  std::string path = std::string(BUSGAME_BINARY_DIR) + "/render_screenshot.png";
  std::remove(path.c_str());
  ASSERT_TRUE(renderer->SaveScreenshot(path));
  auto shot = Texture::LoadFile(path);
  ASSERT_TRUE(shot);
  ASSERT_EQ(shot->width(), 320);
  ASSERT_EQ(shot->height(), 200);
  EXPECT_EQ(shot->pixels(), pixels) << "the file holds the frame as read back";
}

// Below full render scale the scene is drawn into a smaller picture and stretched over the
// window; the interface on top keeps every pixel of its edges, and the picture read back (and so
// a screenshot) is of the window's size.
TEST_F(RenderDisplay, TheSceneDrawnSmallerIsStretchedUnderAFullSizeInterface) {
  auto frameWithQuad = [&] {
    DrawQuad plain;
    plain.rect = {11, 11, 40, 30};  // odd edges: a picture of half the size could not hold them
    plain.color = Color(0.2f, 0.4f, 0.9f);
    UiDrawList::Current().Add(plain);
    Frame();
  };
  frameWithQuad();
  EXPECT_EQ(renderer->stats().sceneWidth, 320);
  EXPECT_EQ(renderer->stats().sceneHeight, 200);
  const std::vector<uint8_t> full = pixels;

  for (float scale : {0.5f, 0.75f}) {
    SCOPED_TRACE(scale);
    renderer->renderScale = scale;
    frameWithQuad();
    const Renderer::Size want = Renderer::SceneSize(320, 200, scale);
    EXPECT_EQ(renderer->stats().sceneWidth, want.width);
    EXPECT_EQ(renderer->stats().sceneHeight, want.height);
    ASSERT_EQ(pixels.size(), full.size()) << "the frame is read back at the window's size";
    // The box and the sky where they were.
    Rgb centre = At(160, 100), sky = At(160, 195);
    EXPECT_GT(centre.r, 150) << Str(centre);
    EXPECT_LT(centre.g, 60) << Str(centre);
    EXPECT_GT(sky.b, sky.r) << Str(sky);
    // The interface quad's edges to the pixel.
    const Rgb quad{51, 102, 230};
    for (auto [x, y] : {std::pair{11, 25}, {50, 25}, {30, 11}, {30, 40}})
      EXPECT_TRUE(Near(At(x, y), quad, 1)) << x << "," << y << ": " << Str(At(x, y));
    for (auto [x, y] : {std::pair{10, 25}, {51, 25}, {30, 10}, {30, 41}})
      EXPECT_FALSE(Near(At(x, y), quad, 40)) << x << "," << y << ": " << Str(At(x, y));
    // Close to the full-size picture over all, but not the same.
    long sum = 0, differing = 0;
    for (size_t i = 0; i < full.size(); ++i) {
      const int d = std::abs(int(full[i]) - int(pixels[i]));
      sum += d;
      if (d > 8) ++differing;
    }
    EXPECT_LT(static_cast<double>(sum) / static_cast<double>(full.size()), 4.0);
    EXPECT_GT(differing, 0) << "the smaller picture left no mark";
  }
  renderer->renderScale = 1.f;
  frameWithQuad();
  EXPECT_EQ(renderer->stats().sceneWidth, 320);
  // As before, but for the clouds' drift of a few frames.
  int worst = 0;
  for (size_t i = 0; i < full.size(); ++i) worst = std::max(worst, std::abs(int(full[i]) - int(pixels[i])));
  EXPECT_LE(worst, 3) << "back at full scale, the picture is not as before";
}

TEST_F(RenderDisplay, SkyAndMaterialChangesShowNextFrame) {
  Frame();
  Rgb daySky = At(160, 195);
  Rgb redBox = At(160, 100);

  RenderSettings::skybox = Sky::ClearEvening;
  boxMaterial->SetTexture(Texture::Solid(4, 4, 0, 255, 0));
  boxMaterial->SetColor(Color::white());
  Frame();
  Rgb eveningSky = At(160, 195);
  Rgb greenBox = At(160, 100);
  EXPECT_FALSE(Near(daySky, eveningSky, 20)) << Str(daySky) << " vs " << Str(eveningSky);
  EXPECT_GT(greenBox.g, 150) << Str(greenBox);
  EXPECT_LT(greenBox.r, 60) << Str(greenBox);
  EXPECT_GT(redBox.r, greenBox.r);

  // A solid-colour clear replaces the sky.
  camera->clearFlags = CameraClearFlags::SolidColor;
  camera->backgroundColor = Color(0.f, 0.f, 0.f);
  Frame();
  EXPECT_TRUE(Near(At(160, 195), {0, 0, 0}, 2)) << Str(At(160, 195));
}

// A picture on the GPU lets its painted pixels go; a renderer that has to upload it again (here a
// new one, which starts with no textures) paints it anew and draws the same colour.
TEST_F(RenderDisplay, APictureLetGoAfterUploadIsPaintedAgainWhenNeeded) {
  int painted = 0;
  auto green = Texture::Deferred(4, 4, [&] {
    ++painted;
    std::vector<uint8_t> px(4 * 4 * 4, 255);
    for (size_t i = 0; i < px.size(); i += 4) px[i] = px[i + 2] = 0;
    return px;
  });
  boxMaterial->SetTexture(green);
  boxMaterial->SetColor(Color::white());
  Frame();
  Rgb first = At(160, 100);
  EXPECT_GT(first.g, 150) << Str(first);
  EXPECT_LT(first.r, 60) << Str(first);
  EXPECT_EQ(painted, 1);
  EXPECT_FALSE(green->pixelsHeld()) << "on the GPU, the pixels are let go";
  Frame();
  EXPECT_EQ(painted, 1) << "a picture already uploaded is not painted again";
  EXPECT_TRUE(Near(At(160, 100), first)) << Str(At(160, 100));

  Renderer::Uninstall();
  renderer = &Renderer::Install(&window);
  Frame();
  EXPECT_EQ(painted, 2);
  EXPECT_TRUE(Near(At(160, 100), first)) << Str(At(160, 100)) << " vs " << Str(first);
}

// The smaller levels of a power-of-two picture are made by the renderer, not drawn by the driver:
// every level is there and within a step of rounding of what the driver would have made.
TEST_F(RenderDisplay, MipmapsMadeForAPictureMatchTheDriversOwn) {
  if (!epoxy_is_desktop_gl()) GTEST_SKIP() << "reading a texture back needs desktop OpenGL";
  const int w = 64, h = 16;
  std::vector<uint8_t> px(static_cast<size_t>(w * h * 4));
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i * 7919u + i / 5u * 31u) % 251u);
  auto tex = std::make_shared<Texture>(w, h, px, "mips");
  boxMaterial->SetTexture(tex);
  Frame();
  ASSERT_NE(tex->glHandle, 0u);
  GLuint reference = 0;
  glGenTextures(1, &reference);
  glBindTexture(GL_TEXTURE_2D, reference);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  auto level = [](GLuint t, int l, int& lw, int& lh) {
    glBindTexture(GL_TEXTURE_2D, t);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, l, GL_TEXTURE_WIDTH, &lw);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, l, GL_TEXTURE_HEIGHT, &lh);
    std::vector<uint8_t> out(static_cast<size_t>(std::max(lw, 0) * std::max(lh, 0) * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!out.empty()) glGetTexImage(GL_TEXTURE_2D, l, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
  };
  for (int l = 1; l <= 6; ++l) {  // 32x8, 16x4, 8x2, 4x1, 2x1, 1x1
    SCOPED_TRACE("level " + std::to_string(l));
    int ow = 0, oh = 0, rw = 0, rh = 0;
    auto ours = level(tex->glHandle, l, ow, oh);
    auto theirs = level(reference, l, rw, rh);
    EXPECT_EQ(ow, std::max(1, w >> l));
    EXPECT_EQ(oh, std::max(1, h >> l));
    ASSERT_EQ(ow, rw);
    ASSERT_EQ(oh, rh);
    int worst = 0;
    for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(int(ours[i]) - int(theirs[i])));
    EXPECT_LE(worst, 2);
  }
  glDeleteTextures(1, &reference);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderDisplay, StaticBoxesMergeAndCullingSkipsHiddenOnes) {
  auto mat = Material::Create(Color(0.5f, 0.5f, 0.5f));
  auto mesh = Mesh::Box();
  for (int i = 0; i < 200; ++i) {
    GameObject* g = GameObject::Create("Block");
    g->transform()->set_position({static_cast<float>(i % 20) * 2.f - 20.f, -3.f, 10.f + static_cast<float>(i / 20) * 2.f});
    g->AddComponent<MeshRenderer>(mesh, mat)->isStatic = true;
  }
  GameObject* behind = GameObject::Create("Behind");
  behind->transform()->set_position({0.f, 0.f, -20.f});
  behind->AddComponent<MeshRenderer>(mesh, mat);
  Frame();
  const Renderer::Stats& s = renderer->stats();
  EXPECT_EQ(s.staticObjects, 200);
  EXPECT_LE(s.staticBatches, 2) << "200 boxes of one material in one grid cell";
  EXPECT_EQ(s.dynamicObjects, 1) << "the red box; the one behind the camera is culled";
  EXPECT_GE(s.culled, 1);
  EXPECT_LE(s.drawCalls, 6);

  // A static box switched off leaves the merged buffers.
  int before = s.staticObjects;
  std::vector<MeshRenderer*> all = GameObject::FindObjectsOfType<MeshRenderer>();
  for (MeshRenderer* r : all)
    if (r->isStatic) {
      r->gameObject()->SetActive(false);
      break;
    }
  Frame();
  EXPECT_EQ(renderer->stats().staticObjects, before - 1);
}

// Pixels of the last frame whose `channel` (0 red, 1 green, 2 blue) stands well above the others.
int Dominated(const std::vector<uint8_t>& rgba, int channel) {
  int n = 0;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const int c = rgba[i + static_cast<size_t>(channel)];
    const int o1 = rgba[i + static_cast<size_t>((channel + 1) % 3)], o2 = rgba[i + static_cast<size_t>((channel + 2) % 3)];
    if (c > 2 * o1 + 20 && c > 2 * o2 + 20) ++n;
  }
  return n;
}

// Pixels that differ by more than the sky's drift from one frame to the next.
int Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (size_t i = 0; i + 3 < a.size(); i += 4)
    for (size_t c = 0; c < 3; ++c)
      if (std::abs(a[i + c] - b[i + c]) > 4) {
        ++n;
        break;
      }
  return n;
}

TEST_F(RenderDisplay, AStaticMeshThatLetItsArraysGoIsMergedAgainWhenItMovesOrChangesMaterial) {
  // A static box whose arrays can be made again, as the town's pieces are.
  int made = 0;
  auto mesh = Mesh::Box({1.5f, 1.5f, 1.5f});
  mesh->SetRemake([&made](Mesh& into) {
    ++made;
    into.TakeArrays(std::move(*Mesh::Box({1.5f, 1.5f, 1.5f})));
  });
  auto green = Material::Create(Color(0.1f, 0.8f, 0.1f));
  auto blue = Material::Create(Color(0.1f, 0.1f, 0.9f));
  GameObject* g = GameObject::Create("Static");
  g->transform()->set_position({-3.f, 0.f, 7.f});
  MeshRenderer* r = g->AddComponent<MeshRenderer>(mesh, green);
  r->isStatic = true;
  Frame();
  EXPECT_EQ(renderer->stats().staticObjects, 1);
  EXPECT_FALSE(mesh->arraysHeld()) << "the merged buffer holds the box now";
  EXPECT_EQ(made, 0);
  const std::vector<uint8_t> first = pixels;
  ASSERT_GT(Dominated(first, 1), 100) << "the green box shows";

  // Moved: merged again from arrays made anew, then let go again.
  g->transform()->set_position({3.f, 0.f, 7.f});
  Frame();
  EXPECT_EQ(made, 1);
  EXPECT_FALSE(mesh->arraysHeld());
  const std::vector<uint8_t> moved = pixels;
  EXPECT_GT(Differing(moved, first), 1000) << "the box is drawn where it went";
  EXPECT_GT(Dominated(moved, 1), 100);
  // The picture of the same box from a mesh that never let its arrays go.
  r->mesh = Mesh::Box({1.5f, 1.5f, 1.5f});
  Frame();
  EXPECT_EQ(Differing(pixels, moved), 0);

  // Another material: the box is merged into another batch, in its new colour.
  r->mesh = mesh;
  r->materials[0] = blue;
  Frame();
  EXPECT_EQ(made, 2);
  EXPECT_FALSE(mesh->arraysHeld());
  EXPECT_EQ(Dominated(pixels, 1), 0) << "no green left";
  EXPECT_GT(Dominated(pixels, 2), 100);
  const std::vector<uint8_t> recoloured = pixels;
  r->mesh = Mesh::Box({1.5f, 1.5f, 1.5f});
  Frame();
  EXPECT_EQ(Differing(pixels, recoloured), 0);
}

TEST_F(RenderDisplay, PointLightBrightensWhatItReaches) {
  RenderSettings::ambientLight = Color(0.1f, 0.1f, 0.1f);
  RenderSettings::ActiveSun()->intensity = 0.f;
  boxMaterial->SetColor(Color::white());
  Frame();
  Rgb dark = At(160, 100);
  AddLamp({0.f, 0.f, 3.f}, 4.f, Color(1.f, 0.6f, 0.f));
  Frame();
  Rgb lit = At(160, 100);
  EXPECT_EQ(renderer->stats().pointLights, 1);
  EXPECT_GT(lit.r, dark.r + 60) << Str(dark) << " -> " << Str(lit);
  EXPECT_GT(lit.r, lit.b + 60) << "amber light " << Str(lit);
}

TEST_F(RenderDisplay, LampsInReachLightTheSameHoweverManyShareTheDraw) {
  // The shader holds lamps in a few fixed slot counts; a lamp far from the box but inside the
  // draw's reach, or unused slots, must add nothing where only the first lamp shines.
  RenderSettings::ambientLight = Color(0.1f, 0.1f, 0.1f);
  RenderSettings::ActiveSun()->intensity = 0.f;
  boxMaterial->SetColor(Color::white());
  auto addLamp = AddLamp;
  addLamp({0.f, 0.f, 3.f}, 4.f, Color(1.f, 0.6f, 0.f));
  Frame();
  const Rgb one = At(160, 100), corner = At(197, 137);
  EXPECT_EQ(renderer->stats().lampDraws, 1);
  // Two more lamps whose reach touches the box's corner, not its middle: three lamps, four slots.
  addLamp({1.6f, 1.6f, 3.9f}, 2.f, Color(0.f, 0.f, 1.f));
  addLamp({-1.6f, -1.6f, 3.9f}, 2.f, Color(0.f, 0.f, 1.f));
  Frame();
  EXPECT_EQ(renderer->stats().pointLights, 3);
  EXPECT_EQ(renderer->stats().lampDraws, 1);
  EXPECT_GT(At(197, 137).b, corner.b + 10) << "the blue lamps light the corner they reach";
  EXPECT_TRUE(Near(At(160, 100), one, 2)) << Str(one) << " vs " << Str(At(160, 100));
  EXPECT_GT(one.r, one.b + 60) << "amber light " << Str(one);
}

TEST_F(RenderDisplay, WhatLiesWhollyPastTheEndOfTheFogIsTheFogColour) {
  RenderSettings::fog = true;
  RenderSettings::fogMode = FogMode::Linear;
  RenderSettings::fogStartDistance = 1.f;
  RenderSettings::fogEndDistance = 30.f;
  RenderSettings::fogColor = Color(0.2f, 0.6f, 0.3f);
  camera->clearFlags = CameraClearFlags::SolidColor;
  camera->backgroundColor = Color(0.f, 0.f, 0.f);
  // A wall 40 m ahead, moving (drawn one by one), and a static one beside it.
  GameObject* far = GameObject::Create("FarWall");
  far->transform()->set_position({-20.f, 0.f, 40.f});
  far->AddComponent<MeshRenderer>(Mesh::Box({40.f, 40.f, 1.f}), Material::Create(Color(0.9f, 0.9f, 0.9f)));
  AddStaticBox("FarStaticWall", {20.f, 0.f, 40.f}, {40.f, 40.f, 1.f}, Material::Create(Color(0.9f, 0.9f, 0.9f)));
  Frame();
  EXPECT_EQ(renderer->stats().foggedDraws, 2);
  const Rgb fogRgb{51, 153, 77};
  EXPECT_TRUE(Near(At(40, 150), fogRgb, 1)) << Str(At(40, 150));
  EXPECT_TRUE(Near(At(280, 150), fogRgb, 1)) << Str(At(280, 150));
  // The box 5 m ahead is not fogged out: still red, a little hazed.
  const Rgb box = At(160, 100);
  EXPECT_GT(box.r, box.g + 40) << Str(box);
}

namespace {

// The same small scene (sky, a lit box, a lamp by it, fog, an interface quad) drawn once on the
// given kind of context; false when that context cannot be had.
bool DrawSceneOn(Window::Api api, std::vector<uint8_t>& out, std::string& version) {
  Engine::Reset();
  RenderSettings::Reset();
  UiDrawList::Current().Clear();
  Screen::fullScreen = false;
  Window window;
  if (!window.Open("render test", 320, 200, false, api)) return false;
  version = window.glVersion();
  Renderer& renderer = Renderer::Install(&window);
  GameObject* camObj = GameObject::Create("Main Camera");
  camObj->tag = "MainCamera";
  camObj->AddComponent<Camera>()->fieldOfView = 60.f;
  GameObject* sunObj = GameObject::Create("Sun");
  sunObj->AddComponent<Light>(LightType::Directional);
  sunObj->transform()->set_rotation(Quat::LookRotation({0.f, -0.5f, 1.f}));
  GameObject* box = GameObject::Create("Box");
  box->transform()->set_position({0.f, 0.f, 5.f});
  box->AddComponent<MeshRenderer>(Mesh::Box({2.f, 2.f, 2.f}), Material::Create(Color(0.9f, 0.1f, 0.1f)));
  GameObject* far = GameObject::Create("Far box");
  far->transform()->set_position({3.f, 0.f, 30.f});
  far->AddComponent<MeshRenderer>(Mesh::Box({2.f, 2.f, 2.f}), Material::Create(Color(0.2f, 0.7f, 0.2f)));
  GameObject* lamp = GameObject::Create("Lamp");
  lamp->transform()->set_position({-1.5f, 0.5f, 3.5f});
  Light* l = lamp->AddComponent<Light>(LightType::Point);
  l->color = Color(1.f, 0.8f, 0.3f);
  l->range = 4.f;
  l->intensity = 2.f;
  RenderSettings::fog = true;
  DrawQuad q;
  q.rect = {10, 10, 40, 30};
  q.color = Color(0.2f, 0.4f, 0.9f);
  UiDrawList::Current().Add(q);
  Engine::Frame(1.f / 60.f);
  int w = 0, h = 0;
  bool ok = renderer.ReadPixels(out, w, h) && w == 320 && h == 200;
  Renderer::Uninstall();
  Engine::Reset();
  window.Close();
  return ok;
}

}  // namespace

// Phones have OpenGL ES 3.0: the renderer's shaders build there too and draw the same picture.
TEST(RenderContexts, OpenGlEsDrawsWhatDesktopGlDraws) {
  std::vector<uint8_t> desktop, es;
  std::string desktopVersion, esVersion;
  ASSERT_TRUE(DrawSceneOn(Window::Api::DesktopGL, desktop, desktopVersion)) << "no display";
  if (!DrawSceneOn(Window::Api::GLES, es, esVersion)) GTEST_SKIP() << "this display offers no OpenGL ES 3.0 context";
  EXPECT_NE(esVersion.find("OpenGL ES"), std::string::npos) << esVersion;
  EXPECT_FALSE(Log::Contains("does not compile")) << "a shader failed on one of the contexts";
  EXPECT_FALSE(Log::Contains("does not link"));
  ASSERT_EQ(desktop.size(), es.size());
  size_t differing = 0;
  int worst = 0;
  for (size_t i = 0; i < desktop.size(); ++i) {
    int d = std::abs(int(desktop[i]) - int(es[i]));
    worst = std::max(worst, d);
    if (d > 3) ++differing;
  }
  EXPECT_LT(differing, desktop.size() / 200) << "worst channel difference " << worst;
  // And the picture is a real one: the box is red in the middle.
  size_t mid = (100u * 320u + 160u) * 4u;
  EXPECT_GT(es[mid], 150);
  EXPECT_LT(es[mid + 1], 80);
}

TEST_F(RenderDisplay, TheStaticShadowPictureIsKeptWhileItStillFitsAndMovingShadowsFollow) {
  // From above: a grey static floor, a static pillar and a moving board over it, the sun high.
  GameObject::Find("Box")->SetActive(false);
  camera->transform()->set_position({0.f, 14.f, 0.f});
  camera->transform()->set_rotation(Quat::Euler(90.f, 0.f, 0.f));
  Light* sun = GameObject::Find("Sun")->GetComponent<Light>();
  sun->transform()->set_rotation(Quat::Euler(60.f, 0.f, 0.f));
  sun->shadowStrength = 0.6f;
  const auto grey = Material::Create(Color(0.5f, 0.5f, 0.5f));
  AddStaticBox("Floor", {0.f, -0.5f, 0.f}, {40.f, 1.f, 40.f}, grey);
  GameObject* pillar = AddStaticBox("Pillar", {-4.f, 2.f, 2.f}, {1.f, 4.f, 1.f}, Material::Create(Color(0.9f, 0.1f, 0.1f)));
  GameObject* board = GameObject::Create("Board");
  board->transform()->set_position({3.f, 4.f, 0.f});
  board->AddComponent<MeshRenderer>(Mesh::Box({2.f, 0.2f, 2.f}), Material::Create(Color(0.1f, 0.1f, 0.9f)));
  // Grey floor pixels clearly darker than the lit floor, in the left and the right half.
  auto shadowed = [&](int x0, int x1) {
    int n = 0, brightest = 0;
    for (int y = 0; y < 200; y += 2)
      for (int x = x0; x < x1; x += 2) {
        Rgb c = At(x, y);
        if (std::abs(c.r - c.b) < 20) brightest = std::max(brightest, c.r + c.g + c.b);
      }
    for (int y = 0; y < 200; y += 2)
      for (int x = x0; x < x1; x += 2) {
        Rgb c = At(x, y);
        if (std::abs(c.r - c.b) < 20 && c.r + c.g + c.b < brightest * 0.75) ++n;
      }
    return n;
  };
  Frame();
  EXPECT_TRUE(renderer->stats().staticShadowRedrawn);
  const int pillarShadow = shadowed(0, 160), boardShadow = shadowed(160, 320);
  EXPECT_GT(pillarShadow, 20);
  EXPECT_GT(boardShadow, 20);

  // The camera creeps and the board flies to the left half: the static picture is reused, the
  // board's shadow goes with it, the pillar's stays.
  camera->transform()->set_position({0.2f, 14.f, 0.f});
  board->transform()->set_position({-3.f, 4.f, -5.f});
  Frame();
  EXPECT_FALSE(renderer->stats().staticShadowRedrawn);
  EXPECT_LT(shadowed(160, 320), boardShadow / 4) << "the board's old shadow is gone";
  EXPECT_GT(shadowed(0, 160), pillarShadow + 20) << "the pillar's shadow and the board's";

  // The town changes: the pillar goes, and so does its shadow.
  pillar->SetActive(false);
  board->transform()->set_position({3.f, 4.f, 0.f});
  Frame();
  EXPECT_TRUE(renderer->stats().staticShadowRedrawn);
  EXPECT_LT(shadowed(0, 160), pillarShadow / 4);

  // Far enough away for the sun's box to move on: drawn again.
  camera->transform()->set_position({30.f, 14.f, 0.f});
  Frame();
  EXPECT_TRUE(renderer->stats().staticShadowRedrawn);
}

// A static town wider than the sun's box: its picture drawn from the stretches and parts within the
// box shadows the frame as the whole batches do, from fewer triangles.
TEST_F(RenderDisplay, TheStaticSunPictureFromThePiecesInItsBoxShadowsAsTheWholeTownDoes) {
  GameObject::Find("Box")->SetActive(false);
  camera->transform()->set_position({0.f, 12.f, -14.f});
  camera->transform()->set_rotation(Quat::LookRotation({0.f, -0.6f, 1.f}));
  GameObject::Find("Sun")->transform()->set_rotation(Quat::Euler(55.f, 30.f, 0.f));
  const auto grey = Material::Create(Color(0.6f, 0.6f, 0.6f));
  const auto red = Material::Create(Color(0.8f, 0.2f, 0.1f));
  AddStaticBox("Floor", {0.f, -0.5f, 0.f}, {400.f, 1.f, 400.f}, grey);
  for (int x = -180; x <= 180; x += 12)
    for (int z = -180; z <= 180; z += 12) {
      AddStaticBox("Pillar", {static_cast<float>(x), 2.f, static_cast<float>(z)}, {1.f, 4.f, 1.f}, red);
    }
  renderer->sunByPiece = false;
  Frame();
  ASSERT_TRUE(renderer->stats().staticShadowRedrawn);
  const long wholeTriangles = renderer->stats().shadowTriangles;
  const std::vector<uint8_t> whole = pixels;

  Renderer::Uninstall();
  renderer = &Renderer::Install(&window);
  ASSERT_TRUE(renderer->sunByPiece) << "on unless turned off";
  Frame();
  ASSERT_TRUE(renderer->stats().staticShadowRedrawn);
  EXPECT_LT(renderer->stats().shadowTriangles * 3, wholeTriangles) << "most of the town lies outside the sun's box";
  EXPECT_GT(renderer->stats().shadowTriangles, 0);
  ASSERT_EQ(pixels.size(), whole.size());
  size_t differing = 0;
  for (size_t i = 0; i < pixels.size(); ++i) differing += pixels[i] != whole[i];
  EXPECT_EQ(differing, 0u) << "the shadows differ from those of the whole town";
  EXPECT_GT(ShadowedGreyPixels(2), 50) << "the pillars cast shadows on the floor";
}

// What moves goes into the sun's picture coarsened on the grid of its texel: a finely made
// ball (and a ring of studs finer than a texel) casts the same shadow from far fewer triangles,
// and is itself still drawn whole.
TEST_F(RenderDisplay, MovingCastersGoIntoTheSunsPictureAsCoarseAsItsTexels) {
  FloorFromAbove(12.f, {65.f, 20.f, 0.f});
  GameObject* ball = GameObject::Create("Ball");
  ball->transform()->set_position({-1.5f, 3.f, 0.f});
  ball->AddComponent<MeshRenderer>(Mesh::Sphere(1.5f, 64, 128), Material::Create(Color(0.1f, 0.1f, 0.9f)));
  auto studs = std::make_shared<Mesh>();
  for (int i = 0; i < 24; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / 24.f;
    auto stud = Mesh::Box({0.04f, 0.04f, 0.04f});
    const size_t base = studs->vertices.size();
    for (size_t v = 0; v < stud->vertices.size(); ++v) {
      studs->vertices.push_back(stud->vertices[v] + Vector3(std::cos(a) * 1.2f, 0.f, std::sin(a) * 1.2f));
      studs->normals.push_back(stud->normals[v]);
    }
    for (uint32_t t : stud->triangles) studs->triangles.push_back(static_cast<uint32_t>(base) + t);
  }
  studs->MarkChanged();
  GameObject* ring = GameObject::Create("Studs");
  ring->transform()->set_position({2.5f, 3.f, 1.f});
  ring->AddComponent<MeshRenderer>(studs, Material::Create(Color(0.9f, 0.8f, 0.1f)));

  renderer->coarseSunCasters = false;
  Frame();
  Frame();
  const long wholeCasters = renderer->stats().shadowTriangles;
  const long wholePicture = renderer->stats().triangles;
  const std::vector<uint8_t> whole = pixels;

  Renderer::Uninstall();
  renderer = &Renderer::Install(&window);
  ASSERT_TRUE(renderer->coarseSunCasters) << "on unless turned off";
  Frame();
  Frame();
  EXPECT_LT(renderer->stats().shadowTriangles * 2, wholeCasters) << "the casters went in at full detail";
  EXPECT_GT(renderer->stats().shadowTriangles, 0);
  EXPECT_EQ(renderer->stats().triangles, wholePicture) << "the camera's picture is drawn from the whole meshes";
  ASSERT_EQ(pixels.size(), whole.size());
  size_t differing = 0;
  for (size_t i = 0; i < pixels.size(); i += 4)
    differing += std::abs(pixels[i] - whole[i]) > 24 || std::abs(pixels[i + 1] - whole[i + 1]) > 24 ||
                 std::abs(pixels[i + 2] - whole[i + 2]) > 24;
  EXPECT_LT(differing, pixels.size() / 4 / 2000) << "the coarse casters' shadows differ from the whole ones";
  EXPECT_GT(ShadowedGreyPixels(1), 400) << "there are shadows to compare: the ball's on the floor";
}

TEST_F(RenderDisplay, TheSunCastsShadowsThatCanBeTurnedOff) {
  // A grey floor seen from above, a blue board floating over it, the sun high and from the back:
  // part of the floor lies in the board's shadow, darker than the rest, until shadows are off.
  FloorFromAbove(12.f, {60.f, 0.f, 0.f});
  GameObject* board = GameObject::Create("Board");
  board->transform()->set_position({0.f, 4.f, 0.f});
  board->AddComponent<MeshRenderer>(Mesh::Box({3.f, 0.2f, 3.f}), Material::Create(Color(0.1f, 0.1f, 0.9f)));

  // Floor pixels (grey, not the blue board): the brightest, and how many are clearly darker.
  auto floorShade = [&](int& brightest, int& dark) {
    brightest = 0;
    dark = 0;
    std::vector<int> grey;
    for (int y = 0; y < 200; y += 2)
      for (int x = 0; x < 320; x += 2) {
        Rgb c = At(x, y);
        if (c.b > c.r + 40) continue;  // the board
        grey.push_back(c.r + c.g + c.b);
        brightest = std::max(brightest, c.r + c.g + c.b);
      }
    for (int v : grey)
      if (v < brightest * 0.75) ++dark;
  };
  Frame();
  int brightest = 0, dark = 0;
  floorShade(brightest, dark);
  EXPECT_GT(renderer->stats().shadowCasters, 0);
  EXPECT_GT(brightest, 200) << "the floor is lit";
  EXPECT_GT(dark, 100) << "the board's shadow on the floor";

  renderer->shadows = false;
  Frame();
  floorShade(brightest, dark);
  EXPECT_EQ(renderer->stats().shadowCasters, 0);
  EXPECT_EQ(dark, 0) << "no shadow once shadows are off";
  renderer->shadows = true;
}

namespace {
// What a level's first frame needs: fog (linear) or none, sun shadows, a textured static ground
// and a plain box. No sky, so two frames apart in time draw the same. The ground's material.
std::shared_ptr<Material> FirstFrameScene(Camera* camera, bool fogged, GameObject*& ground) {
  RenderSettings::fog = fogged;
  RenderSettings::fogMode = FogMode::Linear;
  RenderSettings::fogStartDistance = 5.f;
  RenderSettings::fogEndDistance = 60.f;
  camera->clearFlags = CameraClearFlags::SolidColor;
  camera->transform()->set_position({0.f, 2.f, -2.f});
  camera->transform()->set_rotation(Quat::LookRotation({0.f, -0.3f, 1.f}));
  auto groundMaterial = Material::Create(Color::white(), Texture::Solid(8, 8, 90, 160, 70));
  ground = GameObject::Create("Ground");
  ground->transform()->set_position({0.f, -1.1f, 8.f});
  ground->AddComponent<MeshRenderer>(Mesh::Box({30.f, 0.2f, 30.f}), groundMaterial)->isStatic = true;
  return groundMaterial;
}
}  // namespace

TEST_F(RenderDisplay, AWarmedUpRendererDrawsTheSamePictureWithTheShadersItMadeAhead) {
  // With a lamp in reach.
  GameObject* ground = nullptr;
  auto groundMaterial = FirstFrameScene(camera, true, ground);
  AddLamp({0.f, 0.f, 3.f}, 4.f, Color(1.f, 0.6f, 0.f));

  Frame();
  const std::vector<uint8_t> cold = pixels;
  EXPECT_GT(renderer->stats().programsBuilt, 0) << "a fresh renderer makes its lit shaders as the frame asks";
  EXPECT_GT(renderer->stats().lampDraws, 0);
  EXPECT_GT(renderer->stats().shadowCasters, 0);

  // A new renderer, warmed up first; the picture is handed over again, as a new level's would be.
  Renderer::Uninstall();
  renderer = &Renderer::Install(&window);
  groundMaterial->mainTexture = Texture::Solid(8, 8, 90, 160, 70);
  int calls = 0;
  while (!renderer->WarmUp(5.0)) ASSERT_LT(++calls, 1000) << "the warm-up never ends";
  const long madeAhead = renderer->litBuilds();
  EXPECT_GT(madeAhead, 2) << "the warm-up makes builds of its own";
  EXPECT_TRUE(renderer->WarmUp(5.0)) << "once done it stays done";
  EXPECT_EQ(renderer->litBuilds(), madeAhead);

  Frame();
  EXPECT_EQ(renderer->stats().programsBuilt, 0) << "the frame uses the builds made ahead";
  EXPECT_EQ(renderer->litBuilds(), madeAhead);
  ASSERT_EQ(pixels.size(), cold.size());
  size_t differing = 0;
  for (size_t i = 0; i < pixels.size(); ++i) differing += pixels[i] != cold[i];
  EXPECT_EQ(differing, 0u) << "the warm-up changed the picture";
}

// The warm-up draws into the frame's own picture (the window's, or the renderer's own picture when
// the frame is copied to the window, or the smaller scene picture), so the driver's code is made
// for the formats the frame uses; nothing of the last frame's picture changes, and the next frame
// is the one a renderer without a warm-up draws.
TEST_F(RenderDisplay, TheWarmUpDrawsIntoTheFramesOwnPictureWithoutChangingIt) {
  struct Case {
    const char* name;
    bool toWindow;
    float scale;
    bool presentThread;
  };
  for (const Case& c : {Case{"into the window", true, 1.f, false}, Case{"copied to the window", false, 1.f, false},
                        Case{"scene drawn smaller", true, 0.5f, false}, Case{"shown from its own thread", true, 1.f, true}}) {
    SCOPED_TRACE(c.name);
    Renderer::Uninstall();
    renderer = &Renderer::Install(&window);
    renderer->drawToWindow = c.toWindow;
    renderer->presentThread = c.presentThread;
    renderer->renderScale = c.scale;
    GameObject* ground = nullptr;
    FirstFrameScene(camera, true, ground);
    Light* lamp = AddLamp({0.f, 0.f, 3.f}, 4.f, Color(1.f, 0.6f, 0.f));
    Frame();
    const std::vector<uint8_t> cold = pixels;
    EXPECT_EQ(renderer->drawingToWindow(), c.toWindow && !c.presentThread);

    int calls = 0;
    while (!renderer->WarmUp(5.0)) ASSERT_LT(++calls, 1000) << "the warm-up never ends";
    int w = 0, h = 0;
    ASSERT_TRUE(renderer->ReadPixels(pixels, w, h));
    ASSERT_EQ(pixels.size(), cold.size());
    size_t differing = 0;
    for (size_t i = 0; i < pixels.size(); ++i) differing += pixels[i] != cold[i];
    EXPECT_EQ(differing, 0u) << "the warm-up drew into the finished frame";

    Frame();
    EXPECT_EQ(renderer->stats().programsBuilt, 0);
    differing = 0;
    for (size_t i = 0; i < pixels.size(); ++i) differing += pixels[i] != cold[i];
    EXPECT_EQ(differing, 0u) << "the frame after the warm-up draws another picture";

    GameObject::Destroy(lamp->gameObject());
    GameObject::Destroy(ground);
    Frame();
  }
}

// A loading screen too short for the whole warm-up: what it left of the likeliest builds in the
// scene's own fog (no lamp or two in reach, in and out of the sun's shadows, plain and textured)
// is made when the scene is prepared, so its first frame builds nothing, and the picture is the
// one a renderer that made its shaders as the frame asked draws. With and without fog, the
// warm-up told to expect the other one, so the scene's own builds are the ones it had no time for.
TEST_F(RenderDisplay, APreparedSceneHasTheBuildsOfItsOwnFogAndDrawsTheSamePicture) {
  for (bool fogged : {true, false}) {
    SCOPED_TRACE(fogged ? "linear fog" : "no fog");
    Renderer::Uninstall();
    renderer = &Renderer::Install(&window);
    GameObject* ground = nullptr;
    auto groundMaterial = FirstFrameScene(camera, fogged, ground);
    Light* lamps[] = {AddLamp({-1.f, 0.f, 3.f}, 5.f, Color(1.f, 0.6f, 0.f)), AddLamp({1.f, 0.f, 3.f}, 5.f, Color(0.f, 0.6f, 1.f))};

    Frame();
    const std::vector<uint8_t> cold = pixels;
    EXPECT_GT(renderer->stats().programsBuilt, 0);
    EXPECT_GT(renderer->stats().lampDraws, 0);

    Renderer::Uninstall();
    renderer = &Renderer::Install(&window);
    groundMaterial->mainTexture = Texture::Solid(8, 8, 90, 160, 70);
    renderer->PreferWarmUpFog(!fogged);
    renderer->WarmUp(0.0);  // planned, nothing made yet
    const long before = renderer->litBuilds();
    renderer->PrepareScene();
    EXPECT_GT(renderer->litBuilds(), before) << "preparing the scene makes what its fog needs";
    EXPECT_FALSE(renderer->WarmUp(0.0)) << "the other fog's builds are left for the next loading screen";

    Frame();
    EXPECT_EQ(renderer->stats().programsBuilt, 0) << "the first frame builds nothing";
    ASSERT_EQ(pixels.size(), cold.size());
    size_t differing = 0;
    for (size_t i = 0; i < pixels.size(); ++i) differing += pixels[i] != cold[i];
    EXPECT_EQ(differing, 0u) << "the builds made ahead changed the picture";

    for (Light* l : lamps) GameObject::Destroy(l->gameObject());
    GameObject::Destroy(ground);
    Frame();
  }
}

// The lit builds a scene change finds unused for two scenes are let go, and made again when asked
// for: by a frame, as it makes any build, or ahead by the warm-up, which takes back the steps of
// the builds let go. Either way the picture is the one drawn before they went.
TEST_F(RenderDisplay, ALitBuildLetGoWhenScenesChangeIsMadeAgainAndDrawsTheSamePicture) {
  for (bool warmedUp : {false, true}) {
    SCOPED_TRACE(warmedUp ? "made again by the warm-up" : "made again by the frame");
    Renderer::Uninstall();
    renderer = &Renderer::Install(&window);
    GameObject* ground = nullptr;
    FirstFrameScene(camera, true, ground);
    // Three lamps: a build of four slots, which a scene's preparation does not make ahead by itself.
    GameObject* lamp = GameObject::Create("Lamps");
    for (float x : {-1.f, 0.f, 1.f}) AddLamp({x, 0.f, 3.f}, 4.f, Color(1.f, 0.6f, 0.f))->transform()->SetParent(lamp->transform());
    int calls = 0;
    if (warmedUp) {
      while (!renderer->WarmUp(5.0)) ASSERT_LT(++calls, 1000) << "the warm-up never ends";
    }

    renderer->PrepareScene();
    Frame();
    const std::vector<uint8_t> withLamp = pixels;
    EXPECT_GT(renderer->stats().lampDraws, 0);
    EXPECT_GT(renderer->stats().pointLights, 2);

    // Two scenes without the lamps: their builds stay while the scene before drew with them (those
    // made ahead but drawn by no scene go at once).
    lamp->SetActive(false);
    renderer->PrepareScene();
    Frame();
    EXPECT_EQ(renderer->stats().lampDraws, 0);
    const long heldNext = renderer->litBuildsHeld();
    EXPECT_GT(heldNext, 0);
    renderer->PrepareScene();
    Frame();
    const long heldAfter = renderer->litBuildsHeld();
    EXPECT_LT(heldAfter, heldNext) << "the lamp's builds were kept";
    EXPECT_GT(heldAfter, 0) << "the builds the frames still draw went too";
    EXPECT_EQ(renderer->stats().programsBuilt, 0) << "what the frame draws with was let go";
    const long madeBefore = renderer->litBuilds();
    if (warmedUp) {
      EXPECT_FALSE(renderer->WarmUp(0.0)) << "the warm-up has the builds let go to make again";
      calls = 0;
      while (!renderer->WarmUp(5.0)) ASSERT_LT(++calls, 1000) << "the warm-up never ends";
    }

    lamp->SetActive(true);
    Frame();
    if (warmedUp)
      EXPECT_EQ(renderer->stats().programsBuilt, 0) << "the warm-up made them again";
    else
      EXPECT_GT(renderer->stats().programsBuilt, 0) << "the frame made them again";
    EXPECT_GT(renderer->litBuilds(), madeBefore);
    ASSERT_EQ(pixels.size(), withLamp.size());
    size_t differing = 0;
    for (size_t i = 0; i < pixels.size(); ++i) differing += pixels[i] != withLamp[i];
    EXPECT_EQ(differing, 0u) << "a build made again draws another picture";

    GameObject::Destroy(lamp);
    GameObject::Destroy(ground);
    Frame();
  }
}

// An interface picture put on the GPU with the scene is painted once, let go of on the CPU, and
// drawn by the first frame as a renderer that made it at its first draw draws it.
TEST_F(RenderDisplay, AnInterfacePicturePreparedAheadIsMadeOnceAndDrawsTheSame) {
  camera->clearFlags = CameraClearFlags::SolidColor;  // no sky: two frames apart in time draw the same
  int painted = 0;
  auto picture = [&painted] {
    return Texture::Deferred(6, 3, [&painted] {
      ++painted;
      std::vector<uint8_t> px(6 * 3 * 4, 255);
      for (size_t i = 0; i < px.size(); i += 8) px[i + 1] = 40;  // every other pixel magenta
      return px;
    }, "badge");
  };
  auto draw = [&](const std::shared_ptr<Texture>& t) { FramePicture(t); };
  draw(picture());
  const std::vector<uint8_t> cold = pixels;
  EXPECT_EQ(painted, 1);

  Renderer::Uninstall();
  renderer = &Renderer::Install(&window);
  painted = 0;
  auto ahead = picture();
  renderer->PreparePictures({ahead, nullptr, ahead});
  EXPECT_EQ(painted, 1) << "painted once, for all the times it is listed";
  EXPECT_FALSE(ahead->pixelsHeld()) << "on the GPU, its pixels are let go";
  draw(ahead);
  EXPECT_EQ(painted, 1) << "the frame draws what was put on the GPU";
  ASSERT_EQ(pixels.size(), cold.size());
  size_t differing = 0;
  for (size_t i = 0; i < pixels.size(); ++i) differing += pixels[i] != cold[i];
  EXPECT_EQ(differing, 0u);
}

// A merged mesh's parts are judged one by one: whole while large on screen, as their stand-in when
// small, their far look when tiny, not at all when too small (or too thin) or out of view.
TEST_F(RenderDisplay, PartsOfAMergedMeshKeepTheirDetailByTheirSizeOnScreen) {
  GameObject::Find("Box")->SetActive(false);
  auto box = Mesh::Box({2.f, 2.f, 2.f});
  MeshBuilder b;
  b.Add(*box, Vector3(0.f), Quat::identity(), Vec::one, Color(0.1f, 0.9f, 0.1f));    // the part: green
  b.Add(*box, Vector3(0.f), Quat::identity(), Vec::one, Color(0.1f, 0.1f, 0.9f));    // its stand-in: blue
  b.Add(*box, Vector3(60.f, 0.f, 0.f), Quat::identity(), Vec::one, Color(0.9f, 0.9f, 0.1f));  // far to the side
  b.Add(*box, Vector3(0.f), Quat::identity(), Vec::one, Color(0.9f, 0.1f, 0.1f));    // its far look: red
  auto mesh = b.Build("parts");
  const uint32_t n = static_cast<uint32_t>(box->triangles.size());
  MeshPart near;
  near.count = n;
  near.standInFirst = n;
  near.standInCount = n;
  near.farFirst = 3 * n;
  near.farCount = n;
  near.bounds = Bounds(Vector3(0.f), Vector3(2.f));
  MeshPart aside;
  aside.first = 2 * n;
  aside.count = n;
  aside.bounds = Bounds(Vector3(60.f, 0.f, 0.f), Vector3(2.f));
  mesh->parts = {near, aside};
  GameObject* g = GameObject::Create("Parts");
  g->transform()->set_position({0.f, 0.f, 4.f});
  g->AddComponent<MeshRenderer>(mesh, Material::Create(Color::white()))->isStatic = true;

  // 200 pixels tall at 60 degrees: 2 m at 3 m cover 115 pixels, at 11 m 31.
  struct Case {
    float cameraZ, hiddenPixels, farPixels, hideSize;
    const char* what;
    bool green, blue, red;
  } cases[] = {
      {0.f, 1.5f, 16.f, 0.f, "near: the part itself", true, false, false},
      {0.f, 1.5f, 120.f, 0.f, "near, under a high far limit: still the part itself", true, false, false},
      {-8.f, 1.5f, 16.f, 0.f, "small: its stand-in", false, true, false},
      {-8.f, 1.5f, 40.f, 0.f, "tiny: its far look", false, false, true},
      {-8.f, 40.f, 40.f, 0.f, "too small: nothing", false, false, false},
      // 5 cm at 3 m cover 2.9 pixels, at 11 m 0.8.
      {0.f, 1.5f, 16.f, 0.05f, "thin but near: the part itself", true, false, false},
      {-8.f, 1.5f, 16.f, 0.05f, "thin and small: nothing, though its size asks for the stand-in", false, false, false},
  };
  for (const Case& c : cases) {
    if (mesh->parts[0].hideSize != c.hideSize) {
      mesh->parts[0].hideSize = c.hideSize;
      mesh->MarkChanged();  // merged again
    }
    camera->transform()->set_position({0.f, 0.f, c.cameraZ});
    renderer->partDetail.hiddenPixels = c.hiddenPixels;
    renderer->partDetail.farPixels = c.farPixels;
    Frame();
    const Rgb centre = At(160, 100);
    EXPECT_EQ(centre.g > centre.r + 40 && centre.g > centre.b + 40, c.green) << c.what << ": " << Str(centre);
    EXPECT_EQ(centre.b > centre.r + 40 && centre.b > centre.g + 40, c.blue) << c.what << ": " << Str(centre);
    EXPECT_EQ(centre.r > centre.g + 40 && centre.r > centre.b + 40, c.red) << c.what << ": " << Str(centre);
    // The yellow box lies outside the view: never drawn, whatever its size.
    EXPECT_EQ(renderer->stats().triangles, c.green || c.blue || c.red ? static_cast<long>(n / 3) : 0L) << c.what;
  }
}

// A thing with a far grid (moving, or static and judged as one piece): its mesh near, its coarse copy
// when small, the coarser far copy only when tiny, and nothing when too small to see.
TEST_F(RenderDisplay, AFarGridGivesACoarserCopyOnlyWhereTheThingIsTiny) {
  GameObject::Find("Box")->SetActive(false);
  auto ball = Mesh::Sphere(1.f, 24, 32);
  const Vector3 at(0.f, 0.f, 4.f);
  const long whole = static_cast<long>(ball->triangleCount());
  renderer->partDetail = DetailLimits{64.f, 1.5f, 24.f};
  for (bool still : {false, true}) {
    SCOPED_TRACE(still ? "static" : "moving");
    // A moving mesh is coarsened in its own space, a static one where it stands, merged.
    MeshBuilder placed;
    placed.Add(*ball, still ? at : Vector3(0.f), Quat::identity(), Vec::one, Color::white());
    const long small = static_cast<long>(placed.Build()->Simplified(0.2f)->triangleCount());
    const long tiny = static_cast<long>(placed.Build()->Simplified(0.7f)->triangleCount());
    ASSERT_LT(small, whole);
    ASSERT_LT(tiny, small);
    ASSERT_GT(tiny, 0L);
    GameObject* g = GameObject::Create(still ? "StillBall" : "MovingBall");
    g->transform()->set_position(at);
    auto* r = g->AddComponent<MeshRenderer>(ball, Material::Create(Color(0.2f, 0.8f, 0.2f)));
    r->isStatic = still;
    r->standInCell = 0.2f;
    r->farCell = 0.7f;
    // 200 pixels tall at 60 degrees: 2 m across covers 115 pixels at 3 m, 38 at 9 m, 15 at 23 m,
    // and under a pixel and a half at 233 m.
    struct Case {
      float cameraZ;
      long want;
      const char* what;
    } cases[] = {{0.f, whole, "near: the mesh"}, {-5.f, small, "small: the coarse copy"},
                 {-19.f, tiny, "tiny: the coarser copy"}, {-230.f, 0, "too small: nothing"}};
    for (const Case& c : cases) {
      camera->transform()->set_position({0.f, 0.f, c.cameraZ});
      Frame();
      EXPECT_EQ(renderer->stats().triangles, c.want) << c.what;
    }
    // Without a far grid, the coarse copy on down.
    r->farCell = 0.f;
    if (still) ball->MarkChanged();  // merged again
    Frame();
    EXPECT_EQ(renderer->stats().triangles, 0L) << "still too small";
    camera->transform()->set_position({0.f, 0.f, -19.f});
    Frame();
    EXPECT_EQ(renderer->stats().triangles, small) << "tiny, no far grid";
    GameObject::Destroy(g);
    Frame();
  }
}

// Under a sky only the depth is cleared: the sky and the solid surfaces must still take every
// pixel, so nothing of an earlier frame's colour may show through, at full size or drawn smaller.
TEST_F(RenderDisplay, TheSkyLeavesNothingOfTheLastFrameBehind) {
  for (float scale : {1.f, 0.5f}) {
    SCOPED_TRACE("render scale " + std::to_string(scale));
    renderer->renderScale = scale;
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = Color(1.f, 0.f, 1.f);
    Frame();
    ASSERT_TRUE(Near(At(160, 195), {255, 0, 255}, 2)) << Str(At(160, 195));
    camera->clearFlags = CameraClearFlags::Skybox;
    Frame();
    int left = 0;
    for (int y = 0; y < Screen::height; ++y)
      for (int x = 0; x < Screen::width; ++x)
        if (Near(At(x, y), {255, 0, 255}, 40)) ++left;
    EXPECT_EQ(left, 0);
    EXPECT_GT(At(160, 100).r, 150) << Str(At(160, 100));  // the box still in front of the sky
  }
}

// Over a solid ground the sky is drawn only where lines of sight can miss the ground: the picture
// must be the one the sky drawn everywhere gives, with nothing of an earlier frame left where the
// sky was not drawn, the sky still past the ground's far edge below the horizon, and no sky at all
// looking down onto the ground.
TEST_F(RenderDisplay, OverASolidGroundTheSkyIsDrawnOnlyWhereItCanShow) {
  AddStaticBox("Yard", {0.f, -0.5f, 0.f}, {40.f, 1.f, 40.f}, Material::Create(Color(0.3f, 0.6f, 0.2f)));
  SolidGround* solid = GameObject::Create("YardGround")->AddComponent<SolidGround>();
  solid->ground = {0.f, {-20.f, -20.f}, {20.f, 20.f}};
  for (float scale : {1.f, 0.5f}) {
    SCOPED_TRACE("render scale " + std::to_string(scale));
    renderer->renderScale = scale;
    const Renderer::Size size = Renderer::SceneSize(320, 200, scale);
    const long scenePixels = static_cast<long>(size.width) * size.height;
    // A magenta frame first: the sky's frames clear only the depth.
    auto magentaFirst = [&] {
      camera->clearFlags = CameraClearFlags::SolidColor;
      camera->backgroundColor = Color(1.f, 0.f, 1.f);
      Frame();
      camera->clearFlags = CameraClearFlags::Skybox;
    };
    auto magentaLeft = [&] {
      int left = 0;
      for (int y = 0; y < Screen::height; ++y)
        for (int x = 0; x < Screen::width; ++x)
          if (Near(At(x, y), {255, 0, 255}, 40)) ++left;
      return left;
    };
    // Along the yard, a little down: its far edge lies under the horizon, the sky beyond it.
    camera->transform()->set_position({0.f, 2.f, -15.f});
    camera->transform()->LookAt(Vector3{0.f, 0.5f, 10.f});
    solid->set_enabled(true);
    magentaFirst();
    Frame();
    EXPECT_EQ(magentaLeft(), 0);
    const long skyPixels = renderer->stats().skyPixels;
    EXPECT_GT(skyPixels, 0);
    EXPECT_LT(skyPixels, scenePixels * 3 / 4) << "the yard's part of the picture not left out";
    const std::vector<uint8_t> overGround = pixels;
    // Below the horizon past the yard's edge: the sky, bluer than the grass.
    const Vector3 past = camera->WorldToScreenPoint({0.f, 0.f, 60.f});
    const Vector3 edge = camera->WorldToScreenPoint({0.f, 0.f, 20.f});
    ASSERT_GT(past.y, edge.y + 2.f) << "the view shows no ground past the edge";
    const Rgb beyond = At(160, static_cast<int>((past.y + edge.y) * 0.5f));
    EXPECT_GT(beyond.b, beyond.g) << "past the yard " << Str(beyond);

    solid->set_enabled(false);
    Frame();
    EXPECT_EQ(renderer->stats().skyPixels, scenePixels);
    int worst = 0;
    for (size_t i = 0; i < pixels.size(); ++i) worst = std::max(worst, std::abs(int(overGround[i]) - int(pixels[i])));
    EXPECT_LE(worst, 3) << "the sky drawn everywhere gives another picture (beyond the clouds' drift)";

    // Down onto the yard: no sky to draw, and nothing of the magenta frame left.
    solid->set_enabled(true);
    camera->transform()->set_position({0.f, 6.f, -4.f});
    camera->transform()->LookAt(Vector3{0.f, 0.f, 0.f});
    magentaFirst();
    Frame();
    EXPECT_EQ(renderer->stats().skyPixels, 0);
    EXPECT_EQ(magentaLeft(), 0);
  }
}

// What the window shows is the frame the renderer drew (and a screenshot reads), at full size and
// with the scene drawn smaller and stretched. Read from the window's back buffer, which the
// software driver keeps through the swap.
TEST_F(RenderDisplay, TheWindowShowsTheDrawnFrame) {
  for (auto [scale, thread] : {std::pair{1.f, false}, std::pair{0.5f, false}, std::pair{1.f, true}, std::pair{0.5f, true}}) {
    SCOPED_TRACE("render scale " + std::to_string(scale) + (thread ? ", shown from its own thread" : ""));
    renderer->renderScale = scale;
    renderer->presentThread = thread;
    DrawQuad blue;
    blue.rect = Rect{10.f, 10.f, 60.f, 30.f};
    blue.color = Color(0.f, 0.f, 1.f);
    UiDrawList::Current().Add(blue);
    Frame();
    EXPECT_EQ(renderer->stats().shownFromThread, thread);
    renderer->WaitUntilShown();
    std::vector<uint8_t> shown(pixels.size());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, Screen::width, Screen::height, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
    glReadBuffer(GL_BACK);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    int differ = 0;
    for (int y = 0; y < Screen::height; ++y)
      for (int x = 0; x < Screen::width; ++x) {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(Screen::width) + static_cast<size_t>(x)) * 4;
        const Rgb window{shown[i], shown[i + 1], shown[i + 2]};
        if (!Near(window, At(x, y), 0)) ++differ;
      }
    EXPECT_EQ(differ, 0);
    EXPECT_TRUE(Near(At(30, 20), {0, 0, 255}, 2)) << Str(At(30, 20));
  }
}

// A loading screen's frames go into the window while its warm-up gets the presenter's picture
// ready for the level's: the frame in the window can still be read (a screenshot of it) after.
TEST_F(RenderDisplay, TheWindowsFrameCanBeReadAfterTheWarmUpReadiesThePresentersPicture) {
  renderer->presentThread = false;
  Frame();
  ASSERT_TRUE(renderer->drawingToWindow());
  const std::vector<uint8_t> shown = pixels;
  renderer->presentThread = true;
  int calls = 0;
  while (!renderer->WarmUp(5.0)) ASSERT_LT(++calls, 1000) << "the warm-up never ends";
  int w = 0, h = 0;
  ASSERT_TRUE(renderer->ReadPixels(pixels, w, h)) << "the window's frame is there to read";
  EXPECT_EQ(DifferingBytes(pixels, shown), 0u);
}

// Shown from a thread of its own, each frame of a run where a box moves, the backdrop changes
// colour and quads come and go is, pixel for pixel, the frame a renderer showing it from the main
// thread draws into its own picture; and once the renderer is asked to wait, the window shows it.
// The two pictures that take turns never mix, and the window never lags behind or shows a frame
// twice.
TEST_F(RenderDisplay, FramesShownFromTheirOwnThreadAreTheFramesDrawn) {
  camera->clearFlags = CameraClearFlags::SolidColor;
  GameObject* box = GameObject::Find("Box");
  auto windowPixels = [] {
    std::vector<uint8_t> raw(static_cast<size_t>(Screen::width) * static_cast<size_t>(Screen::height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, Screen::width, Screen::height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // Top row first, no alpha, as the renderer reads its frames.
    std::vector<uint8_t> top(raw.size());
    const size_t row = static_cast<size_t>(Screen::width) * 4;
    for (int y = 0; y < Screen::height; ++y)
      std::memcpy(&top[static_cast<size_t>(y) * row], &raw[static_cast<size_t>(Screen::height - 1 - y) * row], row);
    for (size_t i = 3; i < top.size(); i += 4) top[i] = 255;
    return top;
  };
  constexpr int kFrames = 6;
  auto play = [&](bool thread, bool readWindow, std::vector<std::vector<uint8_t>>& frames,
                  std::vector<std::vector<uint8_t>>& shown) {
    renderer->presentThread = thread;
    renderer->drawToWindow = false;  // the main thread's frames into the renderer's own picture too
    for (int i = 0; i < kFrames; ++i) {
      const float f = static_cast<float>(i);
      box->transform()->set_position({-2.f + 0.8f * f, 0.f, 5.f});
      camera->backgroundColor = Color(0.1f + 0.15f * f, 0.3f, 0.2f);
      if (i % 2 == 0) AddQuad({10.f + 20.f * f, 10, 40, 20}, Color(0.f, 0.f, 1.f, 0.6f));
      Frame();
      frames.push_back(pixels);
      EXPECT_EQ(renderer->stats().shownFromThread, thread) << "frame " << i;
      if (readWindow) {
        renderer->WaitUntilShown();
        shown.push_back(windowPixels());
      }
    }
  };
  std::vector<std::vector<uint8_t>> mainThread, overlapped, waited, shown, unused;
  play(false, false, mainThread, unused);
  play(true, false, overlapped, unused);  // each frame drawn while the last is being shown
  play(true, true, waited, shown);
  for (int i = 0; i < kFrames; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    auto differing = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
      size_t n = 0;
      for (size_t k = 0; k < std::min(a.size(), b.size()); ++k) n += a[k] != b[k];
      return a.size() == b.size() ? n : a.size();
    };
    EXPECT_EQ(differing(overlapped[i], mainThread[i]), 0u);
    EXPECT_EQ(differing(waited[i], mainThread[i]), 0u);
    EXPECT_EQ(differing(shown[i], mainThread[i]), 0u) << "the window shows another frame";
    if (i > 0) {
      EXPECT_GT(differing(mainThread[i], mainThread[i - 1]), 1000u) << "consecutive frames differ";
    }
  }
}

// The depth pre-pass limited to near surfaces, or left out, and moving objects drawn before the
// town without it, change how the frame is drawn, never what it shows.
TEST_F(RenderDisplay, ANearOrNoDepthPrepassDrawsTheSamePicture) {
  RenderSettings::fog = true;
  RenderSettings::fogMode = FogMode::Linear;
  RenderSettings::fogStartDistance = 10.f;
  RenderSettings::fogEndDistance = 200.f;
  camera->clearFlags = CameraClearFlags::SolidColor;
  camera->transform()->set_position({0.f, 3.f, -4.f});
  camera->transform()->set_rotation(Quat::LookRotation({0.1f, -0.15f, 1.f}));
  auto ground = GameObject::Create("Ground");
  ground->transform()->set_position({0.f, -1.1f, 40.f});
  ground->AddComponent<MeshRenderer>(Mesh::Box({80.f, 0.2f, 100.f}), Material::Create(Color(0.4f, 0.6f, 0.3f)))->isStatic = true;
  // Rows of balls from 4 to 70 m, each half hidden behind the one in front, some static (merged
  // in cells of 10 m) and some moving, in two materials, so the near and the far, the merged
  // and the single draws overlap on screen.
  renderer->staticCellSize = 10.f;
  auto red = Material::Create(Color(0.8f, 0.2f, 0.1f)), blue = Material::Create(Color(0.2f, 0.3f, 0.9f));
  std::vector<MeshRenderer*> movers;
  for (int i = 0; i < 24; ++i) {
    GameObject* g = GameObject::Create("Row" + std::to_string(i));
    g->transform()->set_position({static_cast<float>(i % 3) * 1.3f - 1.3f, 0.3f * static_cast<float>(i % 4), 4.f + 2.8f * static_cast<float>(i)});
    g->transform()->set_rotation(Quat::Euler(0.f, 17.f * static_cast<float>(i), 0.f));
    MeshRenderer* r = g->AddComponent<MeshRenderer>(Mesh::Sphere(1.2f, 10, 14), i % 2 ? red : blue);
    r->isStatic = true;
    if (i % 3 == 0) movers.push_back(r);
  }
  GameObject::Find("Box")->transform()->set_position({0.5f, 0.f, 9.f});
  auto differing = [&](const std::vector<uint8_t>& a, int by) {
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < pixels.size(); ++i) n += std::abs(a[i] - pixels[i]) > by;
    return n;
  };

  // All of it merged and through the whole pre-pass: the picture as it should be.
  renderer->depthPrepass = true;
  renderer->depthPrepassDistance = std::numeric_limits<float>::infinity();
  Frame();
  const std::vector<uint8_t> merged = pixels;
  // A third of the rows moving: placed by the GPU, so their edges may move by a rounding.
  for (MeshRenderer* r : movers) r->isStatic = false;
  Frame();
  const std::vector<uint8_t> reference = pixels;
  const long allPrepassed = renderer->stats().depthTriangles;
  EXPECT_GT(allPrepassed, 0);
  EXPECT_LT(allPrepassed, renderer->stats().triangles) << "the moving rows are not in the pre-pass";
  EXPECT_GE(renderer->stats().dynamicObjects, 8);
  EXPECT_LT(differing(merged, 40), pixels.size() / 400) << "moving rows hidden by what stands behind them";

  renderer->depthPrepassDistance = 30.f;
  Frame();
  EXPECT_GT(renderer->stats().depthTriangles, 0) << "the near rows still go through the pre-pass";
  EXPECT_LT(renderer->stats().depthTriangles, allPrepassed) << "the far rows are left out of it";
  EXPECT_EQ(differing(reference, 0), 0u) << "a pre-pass of the near rows only changed what the frame shows";

  renderer->depthPrepass = false;
  Frame();
  EXPECT_EQ(renderer->stats().depthTriangles, 0);
  EXPECT_EQ(differing(reference, 0), 0u) << "drawing without the pre-pass changed what the frame shows";
}

TEST_F(RenderDisplay, FarBatchesOfOneMaterialAreDrawnTogether) {
  // Posts in two materials taking turns along the view, each in a cell of its own: near ones
  // (inside the pre-pass's reach), then a band from 30 to 60 m, then one past 60 m. Within a band
  // a material's posts follow one another, so the lit draws change material only between the
  // materials of a band; the depth test still shows each post where it stands.
  GameObject::Find("Box")->SetActive(false);
  camera->clearFlags = CameraClearFlags::SolidColor;
  camera->backgroundColor = Color(0.f, 0.f, 0.f);
  camera->transform()->set_position({0.f, 1.f, 0.f});
  renderer->staticCellSize = 4.f;  // each post in the middle of a cell
  renderer->depthPrepass = true;
  renderer->depthPrepassDistance = 30.f;
  auto red = Material::Create(Color(0.9f, 0.1f, 0.1f)), blue = Material::Create(Color(0.1f, 0.1f, 0.9f));
  const float zs[] = {10.f, 14.f, 18.f, 22.f, 34.f, 38.f, 42.f, 46.f, 50.f, 54.f, 70.f, 74.f};
  for (size_t i = 0; i < std::size(zs); ++i)
    AddStaticBox("Post", {static_cast<float>(i % 4) * 4.f - 6.f, 1.f, zs[i]}, {0.5f, 2.f, 0.5f}, i % 2 ? red : blue);
  Frame();
  Frame();
  EXPECT_EQ(renderer->stats().staticBatches, static_cast<int>(std::size(zs))) << "each post a batch of its own";
  // Distance order alone would change material at every post: 11 times.
  EXPECT_LE(renderer->stats().materialChanges, 5) << "a band's posts of one material were not drawn together";
  // Both materials still show.
  int reds = 0, blues = 0;
  for (size_t i = 0; i < pixels.size(); i += 4) {
    if (pixels[i] > 120 && pixels[i + 2] < 60) ++reds;
    if (pixels[i + 2] > 120 && pixels[i] < 60) ++blues;
  }
  EXPECT_GT(reds, 50);
  EXPECT_GT(blues, 50);
}

// Posts of two materials within one band of distance, some lit by lamps (a build of the lit
// shader with lamp slots) and some not: drawn build by build, the frame changes build fewer times
// than batch by batch, and shows the same picture.
TEST_F(RenderDisplay, ABandsBatchesAreDrawnBuildByBuildWithTheSamePicture) {
  GameObject::Find("Box")->SetActive(false);
  camera->clearFlags = CameraClearFlags::SolidColor;
  camera->backgroundColor = Color(0.f, 0.f, 0.f);
  camera->transform()->set_position({0.f, 3.f, -2.f});
  camera->transform()->set_rotation(Quat::Euler(10.f, 0.f, 0.f));
  renderer->staticCellSize = 4.f;  // each post a batch of its own
  auto red = Material::Create(Color(0.9f, 0.1f, 0.1f)), blue = Material::Create(Color(0.1f, 0.1f, 0.9f));
  for (int i = 0; i < 12; ++i)
    AddStaticBox("Post", {static_cast<float>(i % 4) * 4.f - 6.f, 1.f, 10.f + 4.f * static_cast<float>(i / 4)}, {0.8f, 2.f, 0.8f},
                 i % 3 ? red : blue);
  // Lamps over every other post of the front row and one of the back row.
  AddLamp({-6.f, 3.f, 9.f}, 3.f, Color(1.f, 0.9f, 0.6f));
  AddLamp({2.f, 3.f, 9.f}, 3.f, Color(1.f, 0.9f, 0.6f));
  AddLamp({6.f, 3.f, 17.f}, 3.f, Color(0.6f, 1.f, 0.6f));

  renderer->groupBandsByBuild = false;
  Frame();
  Frame();
  const std::vector<uint8_t> byBatch = pixels;
  const int byBatchChanges = renderer->stats().litBuildChanges;
  ASSERT_GE(renderer->stats().staticBatches, 12);

  renderer->groupBandsByBuild = true;
  Frame();
  EXPECT_LT(renderer->stats().litBuildChanges, byBatchChanges) << "the band's batches were not drawn build by build";
  ASSERT_EQ(pixels.size(), byBatch.size());
  size_t differing = 0;
  for (size_t i = 0; i < pixels.size(); ++i) differing += pixels[i] != byBatch[i];
  EXPECT_EQ(differing, 0u) << "drawing build by build changed the picture";
  int reds = 0, blues = 0;
  for (size_t i = 0; i < pixels.size(); i += 4) {
    reds += pixels[i] > 120 && pixels[i + 2] < 60;
    blues += pixels[i + 2] > 120 && pixels[i] < 60;
  }
  EXPECT_GT(reds, 50);
  EXPECT_GT(blues, 50);
  // And the lamps light some of the posts: without them the picture is another.
  for (Light* l : Light::All())
    if (l->type == LightType::Point) l->set_enabled(false);
  Frame();
  differing = 0;
  for (size_t i = 0; i < pixels.size(); ++i) differing += pixels[i] != byBatch[i];
  EXPECT_GT(differing, 40u) << "the lamps light none of the posts";
}

// A frame's sun picture is the kept static one with only the tiles moving casters drew into last
// time copied back: as a moving board flies about, each frame shows what a fresh renderer, which
// copies the whole static picture, shows.
TEST_F(RenderDisplay, OnlyWhatMovingCastersDrewIsCopiedBackFromTheStaticShadowPicture) {
  GameObject::Find("Box")->SetActive(false);
  camera->transform()->set_position({0.f, 14.f, 0.f});
  camera->transform()->set_rotation(Quat::Euler(90.f, 0.f, 0.f));
  GameObject::Find("Sun")->transform()->set_rotation(Quat::Euler(60.f, 20.f, 0.f));
  AddStaticBox("Floor", {0.f, -0.5f, 0.f}, {40.f, 1.f, 40.f}, Material::Create(Color(0.5f, 0.5f, 0.5f)));
  AddStaticBox("Pillar", {-4.f, 2.f, 2.f}, {1.f, 4.f, 1.f}, Material::Create(Color(0.9f, 0.1f, 0.1f)));
  GameObject* board = GameObject::Create("Board");
  board->AddComponent<MeshRenderer>(Mesh::Box({2.f, 0.2f, 2.f}), Material::Create(Color(0.1f, 0.1f, 0.9f)));
  const std::vector<Vector3> flight = {{3.f, 4.f, 0.f}, {-3.f, 4.f, -5.f}, {6.f, 3.f, 6.f}, {-5.f, 5.f, 3.f}, {3.f, 4.f, 0.f}};

  std::vector<std::vector<uint8_t>> kept;
  long wholeCopy = 0;
  for (size_t i = 0; i < flight.size(); ++i) {
    board->transform()->set_position(flight[i]);
    Frame();
    const Renderer::Stats& s = renderer->stats();
    ASSERT_GT(s.shadowCasters, 0);
    if (i == 0) {
      EXPECT_TRUE(s.staticShadowRedrawn);
      wholeCopy = s.shadowCopyTexels;
    } else {
      EXPECT_FALSE(s.staticShadowRedrawn);
      EXPECT_GT(s.shadowCopyTexels, 0) << "where the board was is copied back";
      EXPECT_LT(s.shadowCopyTexels, wholeCopy / 4) << "and little else";
    }
    kept.push_back(pixels);
  }
  for (size_t i = 0; i < flight.size(); ++i) {
    Renderer::Uninstall();
    renderer = &Renderer::Install(&window);
    board->transform()->set_position(flight[i]);
    Frame();
    EXPECT_EQ(renderer->stats().shadowCopyTexels, wholeCopy);
    size_t differing = 0;
    for (size_t k = 0; k < pixels.size(); ++k) differing += pixels[k] != kept[i][k];
    EXPECT_EQ(differing, 0u) << "frame " << i << " differs from a whole copy's";
  }
}

// A floor of many static tiles, merged into a batch and lit stretch by stretch: wherever a moving
// board's shadow or a moving lamp's light falls, in and out of the shadowed ground's edge and the
// fog's start, the picture is the one the batch judged whole would give.
TEST_F(RenderDisplay, AMergedFloorLitPieceByPieceLooksAsLitWhole) {
  GameObject::Find("Box")->SetActive(false);
  camera->clearFlags = CameraClearFlags::SolidColor;  // no drifting clouds between the two pictures
  camera->backgroundColor = Color(0.f, 0.f, 0.f);
  camera->transform()->set_position({0.f, 15.f, -10.f});
  camera->transform()->set_rotation(Quat::Euler(50.f, 0.f, 0.f));
  Light* sun = GameObject::Find("Sun")->GetComponent<Light>();
  sun->transform()->set_rotation(Quat::Euler(60.f, 180.f, 0.f));  // shadows fall towards the camera
  sun->shadowStrength = 0.7f;
  RenderSettings::fog = true;
  RenderSettings::fogMode = FogMode::Linear;
  RenderSettings::fogColor = Color(0.6f, 0.6f, 0.7f);
  RenderSettings::fogStartDistance = 40.f;
  RenderSettings::fogEndDistance = 90.f;
  renderer->shadowDistance = 30.f;  // the shadowed ground ends inside the view
  auto tile = Material::Create(Color(0.6f, 0.6f, 0.55f));
  for (int x = -40; x < 40; x += 4)
    for (int z = -20; z < 60; z += 4) {
      AddStaticBox("Tile", {static_cast<float>(x) + 2.f, -0.25f, static_cast<float>(z) + 2.f}, {4.f, 0.5f, 4.f}, tile);
    }
  GameObject* board = GameObject::Create("Board");
  board->AddComponent<MeshRenderer>(Mesh::Box({3.f, 0.2f, 3.f}), Material::Create(Color(0.1f, 0.1f, 0.9f)));
  Light* lamp = AddLamp({0.f, 1.f, 0.f}, 6.f, Color(1.f, 0.5f, 0.1f));

  struct Place {
    Vector3 board, lamp;
  };
  // Near the camera, across stretch edges, at the shadowed ground's fading edge, far out.
  const Place places[] = {{{0.f, 3.f, 0.f}, {-6.f, 1.f, 2.f}},
                          {{-10.f, 3.f, 6.f}, {10.f, 0.5f, 12.f}},
                          {{4.f, 3.f, 12.f}, {2.f, 0.8f, 22.f}},
                          {{-3.f, 3.f, 2.f}, {-22.f, 1.f, 30.f}}};
  for (const Place& p : places) {
    SCOPED_TRACE("board at z " + std::to_string(p.board.z) + ", lamp at z " + std::to_string(p.lamp.z));
    board->transform()->set_position(p.board);
    lamp->transform()->set_position(p.lamp);
    renderer->litByPiece = false;
    Frame();
    const std::vector<uint8_t> whole = pixels;
    const int wholeDraws = renderer->stats().drawCalls;
    renderer->litByPiece = true;
    Frame();
    EXPECT_GT(renderer->stats().drawCalls, wholeDraws) << "the floor was not drawn piece by piece";
    // The floor's pixels: the brightest in plain sun, how many lie clearly darker (the board's
    // shadow) and how many the lamp warms.
    int worst = 0, dark = 0, lit = 0, plain = 0;
    for (size_t i = 0; i < whole.size(); i += 4) {
      for (size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(whole[i + c]) - int(pixels[i + c])));
      const int r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
      if (b > r + 40) continue;  // the board
      if (r == 255 && b < 230) ++lit;
      else plain = std::max(plain, r + g + b);
    }
    for (size_t i = 0; i < whole.size(); i += 4) {
      const int r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
      if (b <= r + 40 && r + g + b < plain * 3 / 4) ++dark;
    }
    EXPECT_LE(worst, 1) << "a piece was lit otherwise than the whole";
    EXPECT_GT(dark, 50) << "the board's shadow on the floor";
    EXPECT_GT(lit, 20) << "the lamp's light on the floor";
  }
}

// Drawn straight into the window or into a picture of the renderer's own and copied over, at full
// size and with the scene drawn smaller, a frame reads back the same; this software driver keeps
// the window's picture through a swap, so the straight way is taken here.
TEST_F(RenderDisplay, AFrameDrawnStraightIntoTheWindowReadsBackAsOneCopiedThere) {
  renderer->presentThread = false;
  camera->clearFlags = CameraClearFlags::SolidColor;
  camera->backgroundColor = Color(0.2f, 0.3f, 0.1f);
  for (float scale : {1.f, 0.5f}) {
    SCOPED_TRACE("render scale " + std::to_string(scale));
    renderer->renderScale = scale;
    std::vector<uint8_t> pictures[2];
    for (bool straight : {false, true}) {
      renderer->drawToWindow = straight;
      DrawQuad blue;
      blue.rect = Rect{10.f, 10.f, 60.f, 30.f};
      blue.color = Color(0.f, 0.f, 1.f, 0.5f);
      UiDrawList::Current().Add(blue);
      Frame();
      EXPECT_EQ(renderer->drawingToWindow(), straight);
      pictures[straight ? 1 : 0] = pixels;
    }
    ASSERT_EQ(pictures[0].size(), pictures[1].size());
    int differ = 0;
    for (size_t i = 0; i < pictures[0].size(); ++i)
      if (pictures[0][i] != pictures[1][i]) ++differ;
    EXPECT_EQ(differ, 0);
    EXPECT_GT(At(160, 100).r, 150) << Str(At(160, 100));  // the box
    EXPECT_TRUE(Near(At(30, 20), {26, 38, 140}, 3)) << Str(At(30, 20));  // half-blue over the backdrop
  }
  renderer->drawToWindow = true;
  renderer->renderScale = 1.f;
}

// A camera that keeps its still picture: the static world is drawn once and each frame draws over
// a copy of it what moves, the static surfaces again only where moving shadows can fall, and the
// sky only where the static world leaves it room. The frames must be those of a renderer drawing
// every frame whole, pixel for pixel, while a moving board's shadow crosses the static floor and a
// static pillar, the sky changes, the town changes colour and the camera moves.
TEST_F(RenderDisplay, AStillCameraKeepsTheStaticWorldAndDrawsTheSamePictureAsAWholeFrame) {
  // Both ways into the window: a frame drawn into a picture of the renderer's own rounds a few
  // pixels otherwise (the window's rows lie the other way up).
  renderer->presentThread = false;
  const auto grey = Material::Create(Color(0.6f, 0.6f, 0.6f));
  GameObject* board = StillStage(grey);
  // And a moving box that casts no shadow, going away from the camera a little every frame (its
  // depth test needs the kept depth under it, not the last frame's).
  GameObject* cart = GameObject::Create("Cart");
  cart->AddComponent<MeshRenderer>(Mesh::Box({1.5f, 1.5f, 1.5f}), Material::Create(Color(0.2f, 0.9f, 0.9f)))->castShadows = false;
  struct Step {
    Vector3 board;
    int change;  // 0 none, 1 the floor's colour, 2 the camera moves, 3 the sky (the picture holds)
  };
  const std::vector<Step> steps = {{{3.f, 3.f, 0.f}, 0},  {{2.f, 3.f, 1.f}, 0},  {{-1.f, 2.5f, 3.f}, 0},
                                   {{-4.f, 3.5f, 2.f}, 3}, {{-4.f, 3.5f, 2.f}, 1}, {{0.f, 2.f, -2.f}, 0},
                                   {{1.f, 2.f, -1.f}, 2},  {{2.f, 2.5f, 0.f}, 0},  {{5.f, 1.f, 5.f}, 0}};
  auto play = [&](bool keep, std::vector<std::vector<uint8_t>>& frames, std::vector<Renderer::Stats>& stats) {
    renderer->keepStillScene = keep;
    RenderSettings::skybox = Sky::ClearDay;
    grey->color = Color(0.6f, 0.6f, 0.6f);
    camera->transform()->set_position({0.f, 9.f, -12.f});
    for (size_t i = 0; i < steps.size(); ++i) {
      const Step& s = steps[i];
      board->transform()->set_position(s.board);
      cart->transform()->set_position({4.5f, 0.75f, -3.f + 0.3f * static_cast<float>(i)});
      if (s.change == 1) grey->color = Color(0.5f, 0.65f, 0.5f);
      if (s.change == 2) camera->transform()->set_position({0.5f, 9.f, -12.f});
      if (s.change == 3) RenderSettings::skybox = Sky::ClearEvening;
      FrameInto(frames, stats);
    }
  };
  std::vector<std::vector<uint8_t>> kept, whole;
  std::vector<Renderer::Stats> keptStats, wholeStats;
  play(true, kept, keptStats);
  play(false, whole, wholeStats);
  const long all = static_cast<long>(Screen::width) * Screen::height;
  int stillFrames = 0;
  for (size_t i = 0; i < steps.size(); ++i) {
    size_t differing = 0;
    for (size_t k = 0; k < kept[i].size(); ++k) differing += kept[i][k] != whole[i][k];
    EXPECT_EQ(differing, 0u) << "frame " << i;
    EXPECT_EQ(wholeStats[i].stillRedrawPixels, -1);
    // The first frame, and those where the town's colour or the camera changed, are drawn whole;
    // the picture is kept on the next frame and holds after.
    auto drawnWhole = [&](size_t f) { return f == 0 || steps[f].change == 1 || steps[f].change == 2; };
    EXPECT_EQ(keptStats[i].stillRedrawPixels >= 0, !drawnWhole(i)) << "frame " << i;
    EXPECT_EQ(keptStats[i].stillPictureDrawn, !drawnWhole(i) && drawnWhole(i - 1)) << "frame " << i;
    if (keptStats[i].stillRedrawPixels >= 0) {
      ++stillFrames;
      EXPECT_GT(keptStats[i].stillRedrawPixels, 0) << "where the board's shadow falls is drawn again";
      EXPECT_LT(keptStats[i].stillRedrawPixels, all / 2) << "and not much else";
    }
  }
  EXPECT_EQ(stillFrames, 6);
  // The board's shadow moves over the floor from frame to frame (what the test would miss if the
  // kept picture were shown where it falls): consecutive still frames differ.
  size_t moved = 0;
  for (size_t k = 0; k < kept[2].size(); ++k) moved += kept[2][k] != kept[3][k];
  EXPECT_GT(moved, 1000u);
}

// Interface quads of one colour are drawn without a picture to look up, and those wholly opaque
// without blending: the pixels are those of every quad drawn through the picture and blended,
// over the scene, over each other, see-through or not, clipped, turned, and next to pictures.
TEST_F(RenderDisplay, PlainInterfaceQuadsLookTheSameDrawnWithoutPictureOrBlending) {
  std::vector<uint8_t> px = {255, 255, 0, 255, 255, 255, 0, 128,  // top row: yellow, half see-through
                             0, 0, 255, 255, 0, 0, 255, 255};     // bottom row: blue
  const auto halves = std::make_shared<Texture>(2, 2, px, "halves");
  camera->clearFlags = CameraClearFlags::SolidColor;  // no drifting clouds between the two frames
  auto quads = [&] {
    AddQuad({0, 0, 320, 40}, Color(0.1f, 0.15f, 0.3f));                     // an opaque bar over the scene
    AddQuad({20, 60, 120, 80}, Color(0.9f, 0.5f, 0.1f, 0.5f));             // see-through over the box and sky
    AddQuad({60, 80, 100, 40}, Color(0.2f, 0.8f, 0.3f));                   // opaque over it
    AddQuad({90, 90, 100, 50}, Color(1.f, 1.f, 1.f, 0.25f));               // faint over both
    AddQuad({200, 60, 60, 60}, Color(1.f, 1.f, 1.f), halves);             // a picture
    AddQuad({230, 90, 60, 60}, Color(0.3f, 0.3f, 0.9f, 0.7f));             // see-through over the picture
    AddQuad({180, 150, 120, 30}, Color(0.8f, 0.1f, 0.6f), nullptr, {180, 150, 50, 30});  // clipped
    AddQuad({40, 160, 60, 12}, Color(0.95f, 0.9f, 0.2f), nullptr, {0, 0, 0, 0}, 25.f);    // turned
  };
  renderer->plainQuads = false;
  quads();
  Frame();
  const std::vector<uint8_t> blended = pixels;
  renderer->plainQuads = true;
  quads();
  Frame();
  EXPECT_EQ(DifferingBytes(pixels, blended), 0u);
  // The see-through quads did blend: the faint one lies between the opaque green and white.
  const Rgb faint = At(120, 100);
  EXPECT_TRUE(Near(faint, {Rgb{(51 * 3 + 255) / 4, (204 * 3 + 255) / 4, (77 * 3 + 255) / 4}}, 4)) << Str(faint);
}

// Timing the passes waits for the driver after each: every pass of a frame is reported once, in
// the order drawn, and the picture is the one the untimed frame shows.
TEST_F(RenderDisplay, TimedPassesComeInTheOrderDrawnAndLeaveThePictureAsItWas) {
  camera->clearFlags = CameraClearFlags::SolidColor;  // the sky's clouds drift from frame to frame
  AddStaticBox("Floor", {0.f, -1.2f, 8.f}, {12.f, 0.2f, 12.f}, Material::Create(Color(0.4f, 0.6f, 0.3f)));
  DrawQuad quad;
  quad.rect = {10, 10, 40, 30};
  quad.color = Color(0.2f, 0.4f, 0.9f);
  auto frameWithQuad = [&] {
    UiDrawList::Current().Add(quad);
    Frame();
  };
  frameWithQuad();
  frameWithQuad();
  EXPECT_TRUE(renderer->stats().passes.empty()) << "passes timed without being asked";
  const std::vector<uint8_t> untimed = pixels;

  renderer->timePasses = true;
  frameWithQuad();
  EXPECT_EQ(pixels, untimed) << "timing the passes changed the picture";
  std::vector<std::string> names;
  for (const Renderer::Stats::PassTime& p : renderer->stats().passes) {
    names.push_back(p.name);
    EXPECT_GE(p.handOverMs, 0.0) << p.name;
    EXPECT_GE(p.drawingMs, 0.0) << p.name;
  }
  const std::vector<std::string> expected = {"culling and sun picture", "frame set-up", "depth pre-pass", "moving solids",
                                             "static town", "past the fog", "sky", "see-through", "particles", "scaling up",
                                             "between the scene and the interface", "interface", "swap"};
  EXPECT_EQ(names, expected);

  renderer->timePasses = false;
  frameWithQuad();
  EXPECT_TRUE(renderer->stats().passes.empty());
  EXPECT_EQ(pixels, untimed);
}

// Over the kept still picture a frame draws again only where it can differ from the last one: under
// what moves and where moving shadows fall, in this frame and the last, the sky, and where the
// interface's quads changed. Every frame must be that of a renderer drawing the kept picture and
// the interface whole, pixel for pixel, while a disc turns, a board and its shadow cross the floor,
// the clouds drift, and quads move, change colour or picture, come and go.
TEST_F(RenderDisplay, AFrameDrawnOnlyWhereItChangedIsTheWholeFramePixelForPixel) {
  renderer->presentThread = false;  // both ways into the window, as above
  GameObject* board = StillStage(Material::Create(Color(0.6f, 0.6f, 0.6f)));
  GameObject* disc = GameObject::Create("Disc");
  disc->transform()->set_position({3.f, 0.3f, 3.f});
  disc->AddComponent<MeshRenderer>(Mesh::Cylinder(2.f, 0.6f, 7), Material::Create(Color(0.9f, 0.8f, 0.2f)));
  std::vector<uint8_t> px = {255, 255, 0, 255, 255, 255, 0, 128, 0, 0, 255, 255, 0, 0, 255, 255};
  const auto sign = std::make_shared<Texture>(2, 2, px, "sign");
  struct Step {
    Vector3 board;
    int change;  // 0 none, 1 a quad comes, 2 it goes, 3 the picture's pixels change, 4 a quad's colour
  };
  const std::vector<Step> steps = {{{3.f, 3.f, 0.f}, 0},  {{2.f, 3.f, 1.f}, 0},   {{-1.f, 2.5f, 3.f}, 0},
                                   {{-4.f, 3.5f, 2.f}, 1}, {{-4.f, 3.5f, 2.f}, 0}, {{0.f, 2.f, -2.f}, 2},
                                   {{1.f, 2.f, -1.f}, 3},  {{2.f, 2.5f, 0.f}, 4},  {{5.f, 1.f, 5.f}, 0},
                                   {{5.f, 1.f, 5.f}, 0}};
  auto play = [&](bool changesOnly, std::vector<std::vector<uint8_t>>& frames, std::vector<Renderer::Stats>& stats) {
    renderer->drawChangesOnly = changesOnly;
    sign->SetPixels(2, 2, px);
    bool popUp = false;
    Color tint(0.2f, 0.8f, 0.3f, 0.6f);
    for (size_t i = 0; i < steps.size(); ++i) {
      const Step& s = steps[i];
      board->transform()->set_position(s.board);
      disc->transform()->set_eulerAngles({0.f, 11.f * static_cast<float>(i), 0.f});
      if (s.change == 1) popUp = true;
      if (s.change == 2) popUp = false;
      if (s.change == 3) sign->SetPixels(2, 2, std::vector<uint8_t>(16, 200));
      if (s.change == 4) tint = Color(0.9f, 0.3f, 0.1f, 0.6f);
      AddQuad({0, 0, 320, 24}, Color(0.1f, 0.15f, 0.3f));                                // still, opaque
      AddQuad({4.f + 9.f * static_cast<float>(i), 30, 40, 20}, Color(1.f, 1.f, 1.f, 0.4f));  // moves, see-through
      AddQuad({10, 60, 50, 30}, tint);                                                  // changes colour
      if (popUp) AddQuad({20, 100, 70, 40}, Color(0.9f, 0.9f, 0.9f, 0.8f));            // comes and goes
      AddQuad({276, 28, 40, 40}, Color(1.f, 1.f, 1.f), sign);                          // its picture changes
      AddQuad({100, 170, 120, 30}, Color(0.8f, 0.1f, 0.6f, 0.5f), nullptr, {100, 170, 60, 30});  // clipped
      AddQuad({150, 60, 40, 10}, Color(0.95f, 0.9f, 0.2f), nullptr, {0, 0, 0, 0}, 7.f * static_cast<float>(i));  // turns
      FrameInto(frames, stats);
    }
  };
  // At full size, and with the scene drawn at half the window's size and stretched under the
  // interface (only the stretch of the changed boxes is made again).
  for (float scale : {1.f, 0.5f}) {
  SCOPED_TRACE("render scale " + std::to_string(scale));
  renderer->renderScale = scale;
  std::vector<std::vector<uint8_t>> changed, whole;
  std::vector<Renderer::Stats> changedStats, wholeStats;
  play(true, changed, changedStats);
  play(false, whole, wholeStats);
  renderer->drawChangesOnly = true;
  const long all = static_cast<long>(Screen::width) * Screen::height;
  for (size_t i = 0; i < steps.size(); ++i) {
    size_t differing = 0;
    for (size_t k = 0; k < changed[i].size(); ++k) differing += changed[i][k] != whole[i][k];
    EXPECT_EQ(differing, 0u) << "frame " << i;
    EXPECT_EQ(wholeStats[i].changedPixels, -1) << "frame " << i;
    EXPECT_GE(wholeStats[i].stillRedrawPixels, i == 0 ? -1 : 0) << "frame " << i;
    // The first frame is drawn whole, the second keeps the picture; from the third on each is drawn
    // over the last, and not all of it.
    if (i < 2) {
      EXPECT_EQ(changedStats[i].changedPixels, -1) << "frame " << i;
    } else {
      EXPECT_GT(changedStats[i].changedPixels, 0) << "frame " << i;
      EXPECT_LT(changedStats[i].changedPixels, all * 3 / 4) << "frame " << i;
    }
  }
  // Each change shows where the scene is the kept picture, away from the board and the disc (what
  // the test would miss if the quads' boxes were left as they were).
  auto differs = [&](size_t a, size_t b, Rect r) {
    int n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
        const size_t k = (static_cast<size_t>(Screen::height - 1 - y) * static_cast<size_t>(Screen::width) + static_cast<size_t>(x)) * 4;
        n += changed[a][k] != changed[b][k] || changed[a][k + 1] != changed[b][k + 1] || changed[a][k + 2] != changed[b][k + 2];
      }
    return n;
  };
  EXPECT_GT(differs(2, 3, {20, 100, 70, 40}), 1000);  // came
  EXPECT_GT(differs(4, 5, {20, 100, 70, 40}), 1000);  // went
  EXPECT_GT(differs(5, 6, {276, 28, 40, 40}), 1000);  // its picture
  EXPECT_GT(differs(6, 7, {10, 60, 50, 30}), 1000);  // its colour
  }
  renderer->renderScale = 1.f;
}

// A still camera draws the sky only in boxes that follow the gaps the static world leaves (here
// three, between two tall walls), not in one box round all of them. In every gap the sky is still
// drawn each frame (its clouds drift there), and the frames are those of whole frames, pixel for
// pixel.
TEST_F(RenderDisplay, AStillCamerasSkyIsDrawnInTheGapsTheStaticWorldLeaves) {
  StillStage(Material::Create(Color(0.6f, 0.6f, 0.6f)));
  GameObject::Find("Pillar")->SetActive(false);
  GameObject::Find("Board")->SetActive(false);
  camera->transform()->set_position({0.f, 2.f, -10.f});
  camera->transform()->LookAt(Vector3{0.f, 2.f, 0.f});
  const auto wall = Material::Create(Color(0.7f, 0.5f, 0.3f));
  AddStaticBox("WallLeft", {-3.f, 10.f, 5.f}, {4.f, 20.f, 1.f}, wall);
  AddStaticBox("WallRight", {3.f, 10.f, 5.f}, {4.f, 20.f, 1.f}, wall);
  // The columns of the three gaps at the top row, and the sky's rows: from the floor's far edge up.
  const int left = static_cast<int>(camera->WorldToScreenPoint({-5.f, 10.f, 4.5f}).x);
  const int right = static_cast<int>(camera->WorldToScreenPoint({5.f, 10.f, 4.5f}).x);
  const int bottom = static_cast<int>(camera->WorldToScreenPoint({0.f, 0.f, 20.f}).y);
  ASSERT_GT(left, 20);
  ASSERT_LT(right, 300);
  ASSERT_LT(bottom, 150);
  const int gaps[3] = {left / 2, 160, (right + 320) / 2};
  const long around = 320L * (200 - bottom);  // one box round all three gaps

  auto play = [&](bool changesOnly, int frames, std::vector<std::vector<uint8_t>>& into) {
    renderer->drawChangesOnly = changesOnly;
    into.clear();
    for (int i = 0; i < frames; ++i) {
      Frame();
      into.push_back(pixels);
      if (i >= 2) {
        EXPECT_GT(renderer->stats().skyPixels, 0) << "frame " << i;
        EXPECT_LT(renderer->stats().skyPixels, around * 3 / 4) << "frame " << i;
      }
    }
  };
  // Time stands still: drawn over the last frame, or whole, the same pixels. Both into the window
  // (where a still camera's frames go): a frame drawn into a picture of the renderer's own rounds
  // a few pixels a level apart (the window's rows lie the other way up).
  Time::timeScale = 0.f;
  renderer->presentThread = false;
  std::vector<std::vector<uint8_t>> changed, whole;
  play(true, 5, changed);
  play(false, 5, whole);
  for (size_t i = 0; i < changed.size(); ++i) {
    size_t differing = 0;
    for (size_t k = 0; k < changed[i].size(); ++k) differing += changed[i][k] != whole[i][k];
    EXPECT_EQ(differing, 0u) << "frame " << i;
  }
  // Time runs fast: the clouds drift in each gap, frame after frame drawn over the last.
  Time::timeScale = 200.f;
  play(true, 6, changed);
  for (int x : gaps) {
    int moved = 0;
    for (int y = bottom + 4; y < 200; ++y)
      for (int dx = -3; dx <= 3; ++dx) {
        const size_t k = (static_cast<size_t>(Screen::height - 1 - y) * 320u + static_cast<size_t>(x + dx)) * 4;
        moved += changed[2][k] != changed[5][k] || changed[2][k + 1] != changed[5][k + 1] || changed[2][k + 2] != changed[5][k + 2];
      }
    EXPECT_GT(moved, 20) << "no drift in the gap at " << x;
  }
  Time::timeScale = 1.f;
  renderer->drawChangesOnly = true;
}

// Interface quads of pictures with see-through margins are drawn only over the parts where their
// pictures show: the level's own pictures (the dial, its needles turned, the minimap's frame, round
// buttons, the steering wheel turned) and made ones (a picture that shows nothing, a sliced
// picture's corners, a clipped quad, one half off the screen, quads over each other, tinted, made
// smaller and larger) must give the pixels of the same quads drawn whole, while leaving pixels out.
TEST_F(RenderDisplay, InterfacePicturesDrawnOnlyWhereTheyShowLookAsDrawnWhole) {
  camera->clearFlags = CameraClearFlags::SolidColor;  // no drifting clouds between the frames
  std::vector<std::shared_ptr<Texture>> art;
  for (const char* name : {"hudSpeedometer", "dashNeedle", "mapFrame", "pauseButton", "steeringWheel", "leftArrow", "hudHealthBg"}) {
    art.push_back(Texture::Art(name));
    ASSERT_NE(art.back(), nullptr) << name;
  }
  // A dot of four texels in a see-through square, and a picture that shows nothing.
  std::vector<uint8_t> dotPx(16 * 16 * 4, 0);
  for (int y = 6; y < 8; ++y)
    for (int x = 9; x < 11; ++x) {
      uint8_t* p = &dotPx[(static_cast<size_t>(y) * 16 + static_cast<size_t>(x)) * 4];
      p[0] = 250, p[1] = 40, p[2] = 200, p[3] = 255;
    }
  const auto dot = std::make_shared<Texture>(16, 16, dotPx, "dot");
  const auto nothing = std::make_shared<Texture>(8, 8, std::vector<uint8_t>(8 * 8 * 4, 0), "nothing");
  auto quads = [&] {
    AddQuad({0, 0, 320, 30}, Color(0.1f, 0.15f, 0.3f));                                       // plain, under them all
    AddQuad({48, -4, 224, 80}, Color::white(), art[0]);                                     // the dial, made smaller
    AddQuad({80, 8, 64, 64}, Color::white(), art[1], {0, 0, 0, 0}, -13.3f);                 // needles, turned
    AddQuad({150, 4, 90, 90}, Color::white(), art[1], {0, 0, 0, 0}, -90.1f);
    AddQuad({4, 100, 95, 95}, Color::white(), art[2]);                                      // the minimap's frame
    AddQuad({110, 120, 60, 60}, Color::white(), art[3]);                                    // a button, made smaller
    AddQuad({250, 130, 90, 90}, Color::white(), art[4], {0, 0, 0, 0}, 31.f);                // the wheel, turned, half off
    AddQuad({180, 110, 50, 50}, Color(1.f, 0.9f, 0.8f, 0.6f), art[5]);                     // tinted, see-through
    AddQuad({200, 60, 110, 30}, Color::white(), art[6], {220, 60, 60, 20});                 // clipped
    AddQuad({60, 110, 48, 48}, Color::white(), dot);                                        // three times larger
    AddQuad({20, 20, 100, 100}, Color::white(), nothing);                                   // shows nothing
    DrawQuad corner;                                                                        // a sliced corner
    corner.rect = {230, 20, 40, 30};
    corner.texture = art[3];
    corner.uv = {0.f, 0.f, 0.25f, 0.25f};
    UiDrawList::Current().Add(corner);
    corner.rect = {270, 20, 40, 30};
    corner.uv = {0.75f, 0.75f, 0.25f, 0.25f};
    UiDrawList::Current().Add(corner);
    AddQuad({100, 130, 40, 40}, Color(0.9f, 0.9f, 0.2f, 0.5f), art[3]);                    // over the button
  };
  renderer->trimQuads = false;
  quads();
  Frame();
  const std::vector<uint8_t> whole = pixels;
  EXPECT_EQ(renderer->stats().uiPixelsLeftOut, 0);
  renderer->trimQuads = true;
  quads();
  Frame();
  // The pieces' corners are worked out from the quad's, so a look-up between them may round the
  // other way now and then: a level of one channel at most, in a few pixels (none here today).
  int offByOne = 0, worse = 0;
  for (size_t k = 0; k < pixels.size(); ++k) {
    const int d = std::abs(pixels[k] - whole[k]);
    offByOne += d == 1;
    worse += d > 1;
  }
  EXPECT_EQ(worse, 0);
  EXPECT_LE(offByOne, 20);
  EXPECT_GT(renderer->stats().uiPixelsLeftOut, 10000) << "the margins were drawn after all";
  // What shows did show: the dot, three times larger, over the scene.
  const Rgb d = At(60 + 30, 110 + 48 - 21);
  EXPECT_TRUE(Near(d, {250, 40, 200}, 3)) << Str(d);
  // And without the quads the picture is another.
  Frame();
  EXPECT_GT(DifferingBytes(pixels, whole), 20000u);
}

TEST_F(RenderDisplay, PackedVerticesAndShortIndicesDrawTheSamePicture) {
  camera->clearFlags = CameraClearFlags::SolidColor;
  camera->transform()->set_position({0.f, 4.f, -6.f});
  camera->transform()->LookAt(Vector3{0.f, 0.f, 6.f});
  renderer->staticCellSize = 50.f;
  // A textured floor (its coordinates must reach the driver), plain static boxes and balls, and
  // three fine balls of one material in one cell: a batch of more vertices than 16 bits can name.
  std::vector<uint8_t> checks(16 * 16 * 4);
  for (size_t i = 0; i < 16 * 16; ++i) {
    const bool dark = ((i % 16) / 2 + (i / 16) / 2) % 2 != 0;
    checks[i * 4] = dark ? 40 : 230;
    checks[i * 4 + 1] = dark ? 60 : 220;
    checks[i * 4 + 2] = dark ? 90 : 200;
    checks[i * 4 + 3] = 255;
  }
  auto floor = GameObject::Create("Floor");
  floor->transform()->set_position({0.f, -1.f, 8.f});
  floor->AddComponent<MeshRenderer>(Mesh::Plane(20.f, 20.f, 3.f), Material::Create(Color::white(), std::make_shared<Texture>(16, 16, checks, "checks")))
      ->isStatic = true;
  auto plain = Material::Create(Color(0.3f, 0.8f, 0.4f));
  // Crates in a row going away, some in the lamp's reach and some not: the batch is drawn in runs
  // from within its index buffer.
  for (int i = 0; i < 12; ++i)
    AddStaticBox("Crate", {1.5f + static_cast<float>(i % 2), -0.5f, 3.f + 3.f * static_cast<float>(i)}, {1.f, 1.f, 1.f}, plain);
  for (int i = 0; i < 6; ++i) {
    GameObject* g = GameObject::Create("Ball");
    g->transform()->set_position({static_cast<float>(i) * 1.5f - 4.f, 1.f, 9.f});
    g->AddComponent<MeshRenderer>(Mesh::Sphere(0.6f, 12, 16), plain)->isStatic = true;
  }
  auto fine = Material::Create(Color(0.8f, 0.5f, 0.2f));
  for (int i = 0; i < 3; ++i) {
    GameObject* g = GameObject::Create("FineBall");
    g->transform()->set_position({static_cast<float>(i) * 2.5f + 0.5f, 2.5f, 12.f});  // in the cell from x = 0
    g->AddComponent<MeshRenderer>(Mesh::Sphere(1.f, 150, 200), fine)->isStatic = true;
  }
  AddLamp({1.f, 1.5f, 5.f}, 6.f, Color(1.f, 0.9f, 0.6f));
  // The red box moves: uploaded alone.
  GameObject::Find("Box")->transform()->set_position({3.f, 0.5f, 4.f});

  renderer->compactVertices = false;
  Frame();
  const std::vector<uint8_t> full = pixels;
  const long fullTriangles = renderer->stats().triangles;
  const Renderer::BufferBytes fullBytes = renderer->meshBufferBytes();

  renderer->compactVertices = true;
  Frame();
  EXPECT_EQ(renderer->stats().triangles, fullTriangles);
  const Renderer::BufferBytes packed = renderer->meshBufferBytes();
  EXPECT_LT(packed.vertices, fullBytes.vertices * 6 / 10) << "20 or 28 bytes a vertex against 36";
  EXPECT_GT(packed.vertices, fullBytes.vertices * 5 / 9) << "the floor keeps its picture's coordinates";
  EXPECT_LT(packed.indices, fullBytes.indices) << "16-bit indices where they fit";
  EXPECT_GT(packed.indices, fullBytes.indices / 2) << "the fine balls' batch keeps 32 bits";
  // The normals' rounding moves the light by a step at most; the floor's checks stay where they were.
  int worst = 0;
  size_t moved = 0;
  for (size_t i = 0; i < pixels.size(); ++i) {
    const int d = std::abs(int(pixels[i]) - int(full[i]));
    worst = std::max(worst, d);
    moved += d > 0;
  }
  EXPECT_LE(worst, 2);
  EXPECT_LT(moved, pixels.size() / 4);

  // A plain static material that gains a picture is merged again with its coordinates.
  auto wall = Material::Create(Color::white());
  AddStaticBox("Wall", {-2.f, 0.5f, 5.f}, {2.f, 2.f, 0.2f}, wall);
  Frame();
  const std::vector<uint8_t> plainWall = pixels;
  wall->SetTexture(std::make_shared<Texture>(16, 16, checks, "checks2"));
  renderer->compactVertices = false;
  Frame();
  const std::vector<uint8_t> fullWall = pixels;
  EXPECT_GT(DifferingBytes(plainWall, fullWall), 200u) << "the wall shows its picture";
  renderer->compactVertices = true;
  Frame();
  worst = 0;
  for (size_t i = 0; i < pixels.size(); ++i) worst = std::max(worst, std::abs(int(pixels[i]) - int(fullWall[i])));
  EXPECT_LE(worst, 2) << "the wall's picture drawn with its coordinates";
}

TEST_F(RenderDisplay, LargePicturesPreparedAheadThatTheFirstFrameDoesNotShowAreLetGoUntilShown) {
  camera->clearFlags = CameraClearFlags::SolidColor;
  int painted[3] = {0, 0, 0};
  auto picture = [&painted](int k, int w, int h, uint8_t red) {
    return Texture::Deferred(w, h, [&painted, k, w, h, red] {
      ++painted[k];
      std::vector<uint8_t> px(static_cast<size_t>(w * h * 4), 255);
      for (size_t i = 0; i < px.size(); i += 4) px[i] = red;
      return px;
    }, "board");
  };
  auto shown = picture(0, 300, 240, 200), hidden = picture(1, 300, 240, 30), badge = picture(2, 40, 20, 90);
  auto draw = [&](const std::shared_ptr<Texture>& t) { FramePicture(t); };
  renderer->PreparePictures({shown, hidden, badge});
  ASSERT_NE(hidden->glHandle, 0u);
  draw(shown);
  EXPECT_NE(shown->glHandle, 0u);
  EXPECT_EQ(hidden->glHandle, 0u) << "a large picture the first frame does not show is let go";
  EXPECT_NE(badge->glHandle, 0u) << "a small one stays up";
  EXPECT_TRUE(Near(At(160, 90), {200, 255, 255}, 3)) << Str(At(160, 90));

  // Shown later, it is painted again and looks as it should; the others are not made again.
  draw(hidden);
  EXPECT_EQ(painted[1], 2);
  EXPECT_NE(hidden->glHandle, 0u);
  EXPECT_TRUE(Near(At(160, 90), {30, 255, 255}, 3)) << Str(At(160, 90));
  draw(shown);
  draw(badge);
  EXPECT_EQ(painted[0], 1);
  EXPECT_EQ(painted[2], 1);
  EXPECT_TRUE(Near(At(160, 90), {90, 255, 255}, 3)) << Str(At(160, 90));
  // Only what was put up ahead of the first frame: a later frame leaves the hidden board up.
  draw(shown);
  EXPECT_NE(hidden->glHandle, 0u);
}
