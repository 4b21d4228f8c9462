// A town's worth of drawing at the design size: 5,000 static boxes, 50 moving buses, 60 interface
// quads, 20 lamps, fog and sky. Prints the median and 99th percentile frame time and draw calls.
//   scripts/with-display build/bench/render/bench_render [frames] [--rain] [--no-lamps] [--no-sky] [--no-ui] [--prepass] [--cell METRES] [--boxes N]
// (the --no flags show what each part costs)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/Renderer.h"
#include "engine/render/UiDrawList.h"
#include "engine/render/Window.h"

using namespace engine;

namespace {

// Builds an n by n RGBA checkerboard of 8-pixel squares: a square takes `a` where its column and
// row numbers add up to an odd number, else `b`. Pixel (0,0) gets `b`, pixel (8,0) gets `a`.
std::shared_ptr<Texture> Checker(int n, uint8_t a, uint8_t b) {
  std::vector<uint8_t> px(static_cast<size_t>(n * n * 4));
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      uint8_t v = ((x / 8 + y / 8) % 2) ? a : b;
      size_t i = static_cast<size_t>((y * n + x) * 4);
      px[i] = px[i + 1] = px[i + 2] = v;
      px[i + 3] = 255;
    }
  return std::make_shared<Texture>(n, n, px, "checker");
}

// Carries a bus round a circle. The angle is worked out afresh from the clock each frame instead
// of being added up, so position depends only on the time and the fields, and no rounding error
// builds up.
class Circler : public Behaviour {
  BUSGAME_COMPONENT(Circler)
 public:
  Vector3 centre{0.f};
  float radius = 20.f, speed = 0.3f, phase = 0.f;
  void Update() override {
    float a = phase + static_cast<float>(Time::time) * speed;
    transform()->set_position(centre + Vector3(std::cos(a) * radius, 0.f, std::sin(a) * radius));
    // Yaw is the negated angle, which keeps the +Z nose along the path: at angle 0 the bus stands
    // on the +X side of its centre and moves towards +Z, so its yaw is 0.
    transform()->set_eulerAngles({0.f, -a * Mathf::Rad2Deg, 0.f});
  }
};

}  // namespace

int main(int argc, char** argv) {
  int frames = 300;
  bool rain = false, lamps = true, sky = true, ui = true;
  int boxes = 5000;
  bool prepass = false;
  float cell = 200.f;
  // Flags may come in any order. `--cell` and `--boxes` also take the argument after them; an
  // argument that matches no branch is read as the frame count, held to at least 10 so the
  // statistics at the end have samples.
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--rain"))
      rain = true;
    else if (!std::strcmp(argv[i], "--no-lamps"))
      lamps = false;
    else if (!std::strcmp(argv[i], "--no-sky"))
      sky = false;
    else if (!std::strcmp(argv[i], "--no-ui"))
      ui = false;
    else if (!std::strcmp(argv[i], "--prepass"))
      prepass = true;
    else if (!std::strcmp(argv[i], "--cell") && i + 1 < argc)
      cell = static_cast<float>(std::atof(argv[++i]));
    else if (!std::strcmp(argv[i], "--boxes") && i + 1 < argc)
      boxes = std::atoi(argv[++i]);
    else
      frames = std::max(10, std::atoi(argv[i]));
  }
  // Echoing is on only while the window opens, so what is logged about a failure there can be
  // seen.
  Log::SetEcho(true);
  Window window;
  if (!window.Open("render bench", 1280, 800, false)) return 1;
  Log::SetEcho(false);
  Renderer& renderer = Renderer::Install(&window);
  renderer.depthPrepass = prepass;
  renderer.staticCellSize = cell;

  RenderSettings::fog = true;
  RenderSettings::fogMode = FogMode::Linear;
  // Linear fog is complete at 400, short of the camera's far plane at 500, so geometry has faded
  // out before it is cut off. Halfway, at 230, the fog is at half strength.
  RenderSettings::fogStartDistance = 60.f;
  RenderSettings::fogEndDistance = 400.f;
  RenderSettings::fogColor = Color(0.7f, 0.78f, 0.88f);
  RenderSettings::skybox = rain ? Sky::Rain : Sky::ClearDay;

  GameObject* sun = GameObject::Create("Sun");
  sun->AddComponent<Light>(LightType::Directional);
  sun->transform()->set_eulerAngles({50.f, 30.f, 0.f});

  GameObject* cam = GameObject::Create("Main Camera");
  cam->tag = "MainCamera";
  Camera* camera = cam->AddComponent<Camera>();
  camera->farClipPlane = 500.f;
  if (!sky) camera->clearFlags = CameraClearFlags::SolidColor;
  if (rain) cam->AddComponent<ParticleEffect>(ParticlePreset::Rain);

  // The town: 5,000 blocks on a 71 × 71 grid, eight materials (two textured), and the ground.
  std::vector<std::shared_ptr<Material>> mats;
  for (int i = 0; i < 8; ++i)
    mats.push_back(Material::Create(Color(0.4f + 0.07f * static_cast<float>(i), 0.5f, 0.8f - 0.05f * static_cast<float>(i)),
                                    i < 2 ? Checker(64, 200, 120) : nullptr));
  auto box = Mesh::Box();
  const int kStatic = boxes;
  for (int i = 0; i < kStatic; ++i) {
    // Column and row on the grid, centred by taking 35 off each. Blocks 6 wide stand 12 apart,
    // which leaves streets 6 wide. 5,000 boxes end part way along the last of 71 rows; a larger
    // `--boxes` adds rows towards +Z.
    int gx = i % 71, gz = i / 71;
    GameObject* g = GameObject::Create("Block");
    // Five heights in turn, 3, 9, 15, 6, 12. Placing the block at half its height stands it on the
    // ground.
    float h = 3.f + static_cast<float>((i * 7) % 5) * 3.f;
    g->transform()->set_localScale({6.f, h, 6.f});
    g->transform()->set_position({static_cast<float>(gx - 35) * 12.f, h * 0.5f, static_cast<float>(gz - 35) * 12.f});
    auto* r = g->AddComponent<MeshRenderer>(box, mats[static_cast<size_t>(i) % mats.size()]);
    r->isStatic = true;
  }
  GameObject* ground = GameObject::Create("Ground");
  auto* gr = ground->AddComponent<MeshRenderer>(Mesh::Plane(900, 900, 60), Material::Create(Color(0.45f, 0.45f, 0.47f), Checker(32, 90, 110)));
  gr->isStatic = true;

  // Fifty buses going round.
  auto wheel = Mesh::Cylinder(0.5f, 0.3f, 12);
  MeshBuilder mb;
  // Body, window band and wheels are built into one mesh, with the colours given per part, so a
  // bus needs one renderer and all fifty share a material. The band is 2.55 wide against the
  // body's 2.5, so their sides don't coincide and flicker.
  mb.Add(*box, Vector3(0, 1.5f, 0), Quat::identity(), Vector3(2.5f, 2.f, 10.f), Color(1, 0.8f, 0.1f));
  mb.Add(*box, Vector3(0, 2.f, 0), Quat::identity(), Vector3(2.55f, 0.8f, 8.f), Color(0.2f, 0.3f, 0.4f));
  for (float z : {-3.5f, 3.5f})
    for (float x : {-1.25f, 1.25f}) mb.Add(*wheel, Vector3(x, 0.5f, z), Quat::Euler(0, 0, 90), Vec::one, Color(0.1f, 0.1f, 0.1f));
  auto busMesh = mb.Build("bus");
  auto busMat = Material::Create();
  for (int i = 0; i < 50; ++i) {
    GameObject* g = GameObject::Create("Bus");
    g->AddComponent<MeshRenderer>(busMesh, busMat);
    auto* c = g->AddComponent<Circler>();
    // Centres lie on street crossings: bus 0 gets x = -114, midway between the block columns at
    // -120 and -108, and z = 6, midway between the rows at 0 and 12.
    c->centre = {static_cast<float>(i % 10 - 5) * 24.f + 6.f, 0.f, static_cast<float>(i / 10) * 24.f + 6.f};
    c->radius = 6.f + static_cast<float>(i % 3);
    c->phase = static_cast<float>(i);
    GameObject* lamp = GameObject::Create("Indicator");
    lamp->transform()->SetParent(g->transform(), false);
    lamp->transform()->set_localPosition({1.2f, 1.f, 5.f});
    // Every bus has the child object, but only the first twenty carry a light. `--no-lamps` thus
    // removes the lights and leaves the number of objects as it was.
    if (lamps && i < 20) {
      Light* l = lamp->AddComponent<Light>(LightType::Point);
      l->color = Color(1.f, 0.6f, 0.f);
      l->range = 6.f;
    }
  }

  // Sixty interface quads: buttons (textured), panels (plain), some clipped, some turned.
  auto icon = Checker(64, 255, 60);
  auto text = Texture::Solid(256, 32, 255, 255, 255, 200);
  // Called before each frame to fill the draw list again. The grid of ten columns and six rows
  // ends at 1200 by 680, inside the 1280 by 800 window.
  auto addUi = [&] {
    UiDrawList& ui = UiDrawList::Current();
    for (int i = 0; i < 60; ++i) {
      DrawQuad q;
      q.rect = {static_cast<float>(20 + (i % 10) * 120), static_cast<float>(20 + (i / 10) * 120), 100, 60};
      // Plain, icon and text take turns, so neighbours in the list never share a texture.
      q.texture = i % 3 == 0 ? nullptr : (i % 3 == 1 ? icon : text);
      q.color = Color(1, 1, 1, 0.85f);
      // Clipping keeps the left half of every seventh quad. Quad 0 is both clipped and turned.
      if (i % 7 == 0) q.clip = {q.rect.x, q.rect.y, 50, 60};
      if (i % 11 == 0) {
        q.rotationDegrees = 15.f;
        q.pivot = q.rect.center();
      }
      ui.Add(q);
    }
  };

  // Down a street between two columns of blocks, a little above the buses.
  cam->transform()->set_position({6.f, 8.f, -60.f});
  cam->transform()->LookAt(Vector3(6.f, 3.f, 40.f));

  std::vector<double> ms;
  std::vector<int> calls;
  const int warmup = 20;
  auto last = std::chrono::steady_clock::now();
  for (int f = 0; f < warmup + frames; ++f) {
    window.PollEvents();
    // Filling the list happens before the clock starts, so its cost isn't in the frame time.
    if (ui) addUi();
    // The camera drives slowly down the main street.
    cam->transform()->set_position({6.f + std::sin(static_cast<float>(f) * 0.01f) * 2.f, 8.f, -60.f + static_cast<float>(f) * 0.2f});
    auto t0 = std::chrono::steady_clock::now();
    // A constant step, not the measured time, gives the same motion per frame on a slow machine as
    // on a fast one.
    Engine::Frame(1.f / 60.f);
    auto t1 = std::chrono::steady_clock::now();
    // Warm-up frames are drawn but not recorded, which keeps first-use costs out of the figures.
    if (f >= warmup) {
      ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      calls.push_back(renderer.stats().drawCalls);
    }
    last = t1;
  }
  const Renderer::Stats& s = renderer.stats();
  std::string shot = std::string(rain ? "bench_render_rain" : "bench_render") + ".png";
  renderer.SaveScreenshot(shot);

  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  double median = sorted[sorted.size() / 2];
  // With 300 frames this is index 297, the third slowest; with 10 it is index 9, the slowest.
  double p99 = sorted[std::min(sorted.size() - 1, static_cast<size_t>(static_cast<double>(sorted.size()) * 0.99))];
  double mean = 0;
  for (double v : ms) mean += v;
  mean /= static_cast<double>(ms.size());
  // Sorted in place, so the middle entry is the median and the last one the maximum.
  std::sort(calls.begin(), calls.end());
  std::printf("render bench %dx%d on %s%s\n", Screen::width, Screen::height, window.glVersion().c_str(), rain ? " (rain)" : "");
  std::printf("  %d static boxes, 50 moving buses, 60 interface quads, %d frames\n", kStatic, frames);
  std::printf("  frame time: median %.2f ms, p99 %.2f ms, mean %.2f ms\n", median, p99, mean);
  std::printf("  draw calls per frame: median %d (max %d); last frame: %d static batches (%d objects merged), "
              "%d moving drawn, %d culled, %d lamps (%d draws in their reach), %d draws wholly in the fog, "
              "%d shadow casters, %d particles, %ld triangles\n",
              calls[calls.size() / 2], calls.back(), s.staticBatches, s.staticObjects, s.dynamicObjects, s.culled,
              s.pointLights, s.lampDraws, s.foggedDraws, s.shadowCasters, s.particles, s.triangles);
  std::printf("  screenshot: %s\n", shot.c_str());
  // The renderer holds on to the window it was installed with, so it goes first and the window
  // closes last.
  Renderer::Uninstall();
  Engine::Reset();
  window.Close();
  return 0;
}
