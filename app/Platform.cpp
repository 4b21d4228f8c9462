/*
 * Fills the callbacks through which the runner reaches SDL and the engine. openWindow opens the
 * one shared window and installs the renderer on it, before installSystems adds physics,
 * interface, tweens and sound. During the run, pumpEvents turns SDL events into Input feeds,
 * waitFrame paces the frames and measures them, and frameCounts copies the renderer's statistics
 * into report rows. shutdown takes things down again, the window last.
 */
#include "app/Platform.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/anim/Tween.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/AddressOpener.h"
#include "engine/platform/Input.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/ui/Font.h"
#include "engine/ui/GUI.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"
#include "game/autopilot/Autopilot.h"
#include "game/core/GraphicsSettings.h"
#include "game/core/QuickStart.h"
#include "game/scenes/UiKit.h"

namespace app {
using namespace engine;

namespace {

// The window is made on first use and shared by the hooks and the coordinate conversion, which
// have no other way to pass it along.
Window& TheWindow() {
  static Window w;
  return w;
}

// Set once openWindow has succeeded, so that shutdown closes the window only in a run that opened
// one.
bool g_windowed = false;

// Keys the game does not use give None, which OnEvent drops. The Android back button counts as
// Escape.
KeyCode MapKey(SDL_Keycode k) {
  switch (k) {
    case SDLK_ESCAPE: case SDLK_AC_BACK: return KeyCode::Escape;
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_RETURN: return KeyCode::Return;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_w: return KeyCode::W;
    case SDLK_a: return KeyCode::A;
    case SDLK_s: return KeyCode::S;
    case SDLK_d: return KeyCode::D;
    case SDLK_c: return KeyCode::C;
    case SDLK_h: return KeyCode::H;
    case SDLK_i: return KeyCode::I;
    case SDLK_l: return KeyCode::L;
    case SDLK_p: return KeyCode::P;
    case SDLK_r: return KeyCode::R;
    case SDLK_q: return KeyCode::Q;
    case SDLK_e: return KeyCode::E;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    default: return KeyCode::None;
  }
}

// Window coordinates (top-left, window points) to the game's pixels from the bottom-left.
Vector2 ToPixels(int x, int y) {
  // Window points and pixels differ on high-density displays, hence the scale. The starting 1s and
  // the checks below keep a size of 0 from dividing by zero.
  int ww = 1, wh = 1;
  SDL_GetWindowSize(TheWindow().sdlWindow(), &ww, &wh);
  float sx = static_cast<float>(Screen::width) / static_cast<float>(ww > 0 ? ww : 1);
  float sy = static_cast<float>(Screen::height) / static_cast<float>(wh > 0 ? wh : 1);
  // With a 1280x800 window drawn at 2560x1600, a click at (100, 50) becomes (200, 1500).
  return {static_cast<float>(x) * sx, static_cast<float>(Screen::height) - static_cast<float>(y) * sy};
}

// SDL gives finger positions as 0..1 from the top left, so the window's size is not needed and
// only y is turned over: (0.25, 0.25) at 1280x800 is pixel (320, 600).
Vector2 TouchPixels(float nx, float ny) {
  return {nx * static_cast<float>(Screen::width), (1.f - ny) * static_cast<float>(Screen::height)};
}

void OnEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // SDL also makes mouse events out of touches. They are skipped here and in the motion case,
      // since the finger events below already feed the pointer and a tap would otherwise count
      // twice.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      Input::FeedPointer(e.type == SDL_MOUSEBUTTONDOWN, ToPixels(e.button.x, e.button.y));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      Input::FeedPointerMove(ToPixels(e.motion.x, e.motion.y));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Real touches: the first finger is also the primary pointer.
      Input::mouseIsTouch = false;
      int id = static_cast<int>(e.tfinger.fingerId);
      Vector2 p = TouchPixels(e.tfinger.x, e.tfinger.y);
      TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                         : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                  : TouchPhase::Moved;
      Input::FeedTouch(id, phase, p);
      // A second finger going down while the first still rests makes the count 2, so it does not
      // press the pointer again. It is still fed as a touch above.
      if (SDL_GetNumTouchFingers(e.tfinger.touchId) <= 1 || e.type == SDL_FINGERMOTION) {
        if (e.type == SDL_FINGERMOTION) Input::FeedPointerMove(p);
        else Input::FeedPointer(e.type == SDL_FINGERDOWN, p);
      }
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // A held key sends repeated key-down events; only the real press and release are passed on.
      if (e.key.repeat) break;
      KeyCode k = MapKey(e.key.keysym.sym);
      if (k != KeyCode::None) Input::FeedKey(k, e.type == SDL_KEYDOWN);
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      // SDL reports controllers already plugged in this way too, and sends axis and button events
      // only for those that have been opened.
      SDL_GameControllerOpen(e.cdevice.which);
      break;
    case SDL_CONTROLLERAXISMOTION: {
      // Stick axes run from -32768 to 32767 and triggers from 0 to 32767, so this gives about
      // -1..1 and 0..1.
      float v = static_cast<float>(e.caxis.value) / 32767.f;
      // The dead zone hides the drift of a stick at rest: a raw 4000 is 0.12 and becomes 0, while
      // 8000 passes unchanged as 0.24.
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) Input::FeedAxis("Horizontal", std::fabs(v) < 0.15f ? 0.f : v);
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) Input::FeedAxis("Throttle", v);
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT) Input::FeedAxis("Brake", v);
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      if (e.cbutton.button == SDL_CONTROLLER_BUTTON_A) Input::FeedKey(KeyCode::Space, down);
      if (e.cbutton.button == SDL_CONTROLLER_BUTTON_B || e.cbutton.button == SDL_CONTROLLER_BUTTON_BACK)
        Input::FeedKey(KeyCode::Escape, down);
      break;
    }
    default:
      break;
  }
}

}  // namespace

RunHooks PlatformHooks() {
  RunHooks h;
  h.openWindow = [](const Options& o) {
    // SDL would fall back to drawing off screen where nobody sees it; a window needs a display.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // A variable that is set but empty counts as not set. Naming a driver in SDL_VIDEODRIVER is
    // enough without a display, as the choice is then deliberate.
    if ((!x11 || !*x11) && (!wayland || !*wayland) && (!driver || !*driver)) return false;
    if (!TheWindow().Open("School Bus Driver", o.windowWidth, o.windowHeight, true, o.gles ? Window::Api::GLES : Window::Api::DesktopGL))
      return false;
    // Controllers are a separate SDL subsystem; without it OnEvent gets no controller events.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    Renderer& renderer = Renderer::Install(&TheWindow());
    // These switches follow the command line. The options that turn something off are negated,
    // because the renderer's own switches say what is on.
    renderer.countGroups = o.frameTimes;
    renderer.timePasses = o.passTimes;
    renderer.occlusionCulling = !o.noOcclusion;
    renderer.drawChangesOnly = !o.wholeFrames;
    renderer.presentThread = !o.noPresentThread;
    renderer.compactVertices = !o.unpackedVertices;
    if (o.renderScale) game::GraphicsSettings::SetRenderScaleForRun(*o.renderScale);
    AddressOpener::UseSystemLauncher();
    g_windowed = true;
    return true;
  };
  // With a window the renderer is already installed by openWindow, so only the headless case
  // installs one here, without a window to draw to.
  h.installSystems = [](bool headless) {
    PhysicsWorld::Install();
    UiSystem::Install();
    Tween::Install();
    AudioSystem::Install(!headless);
    if (headless) {
      Renderer::Install(nullptr);
      GUI::drawQuads = false;  // nobody sees the interface: its controls run, its pictures are not made
    }
  };
  h.afterBoot = [](const Options& o) {
    if (o.autopilot || o.reportOutcome) {
      GameObject* bot = GameObject::Create("Autopilot");
      // The bot has to outlive the scene loads that lead from one drive to the next.
      GameObject::DontDestroyOnLoad(bot);
      auto* pilot = bot->AddComponent<game::Autopilot>();
      // Headless, a drive ends the run with its outcome; in a window the player keeps watching.
      pilot->quitAtResult = o.headless && o.autopilot;
      // Replaying a recording: the bot only watches, and prints each drive's outcome.
      pilot->drives = o.autopilot;
    }
    // A level given together with the free ride wins.
    if (o.level) game::StartCareerLevel(*o.level);
    else if (o.freeRide) game::StartFreeRide();
  };
  h.openScene = [](const std::string& scene) { game::StartInScene(scene); };
  // Each waiting event goes to OnEvent; a false result makes the runner leave its frame loop.
  h.pumpEvents = [] { return TheWindow().PollEvents(OnEvent); };
  h.waitFrame = [] {
    using clock = std::chrono::steady_clock;
    // Set on the first call, so the first frame is measured from there: about one capped interval,
    // or nearly 0 without a cap.
    static auto last = clock::now();
    int cap = Application::targetFrameRate;
    // A cap of 60 sets the deadline 16.7 ms after the last frame's start. If the frame took
    // longer, the deadline has passed and there is no sleep.
    if (cap > 0) std::this_thread::sleep_until(last + std::chrono::duration<double>(1.0 / cap));
    auto now = clock::now();
    double dt = std::chrono::duration<double>(now - last).count();
    // Counting from the real time, not from the deadline, means a late frame is not made up for by
    // shorter ones after it.
    last = now;
    return dt;
  };
  h.saveScreenshot = [](const std::string& path) {
    Renderer* r = Renderer::instance();
    return r && r->SaveScreenshot(path);
  };
  h.frameCounts = [] {
    std::vector<FrameCount> counts;
    Renderer* r = Renderer::instance();
    // An empty list is ignored by FrameTimes::AddCounts, so a headless run prints no counts.
    if (!r || r->headless()) return counts;
    const Renderer::Stats& s = r->stats();
    // The order of these calls is the order of rows and columns in the report, which keeps keys as
    // first seen.
    auto add = [&](const std::string& row, const char* column, double v) { counts.push_back({row, column, v}); };
    add("all", "triangles", static_cast<double>(s.triangles));
    add("all", "depth pre-pass", static_cast<double>(s.depthTriangles));
    add("all", "shadow", static_cast<double>(s.shadowTriangles));
    add("all", "draws", s.drawCalls);
    add("all", "depth draws", s.depthDrawCalls);
    add("all", "shadow draws", s.shadowCasters);
    add("all", "culled", s.culled);
    add("all", "fogged draws", s.foggedDraws);
    add("all", "lit build changes", s.litBuildChanges);
    add("all", "occluded", s.occluded);
    // The pixels the frame drew (all of the window's, unless only what changed was drawn).
    add("all", "pixels drawn", s.changedPixels >= 0 ? static_cast<double>(s.changedPixels)
                                                    : static_cast<double>(Screen::width) * Screen::height);
    add("all", "sky pixels", static_cast<double>(s.skyPixels));
    // Of the interface quads' own pixels, those left out where their pictures show nothing.
    add("all", "interface pixels left out", static_cast<double>(s.uiPixelsLeftOut));
    // Microseconds, since the counts print as whole numbers.
    add("all", "presenter wait us", s.presenterWaitMs * 1000.0);
    // What the driver keeps of the mesh buffers (the merged town and the moving meshes).
    const Renderer::BufferBytes buffers = r->meshBufferBytes();
    add("all", "mesh buffer KB", static_cast<double>(buffers.vertices + buffers.indices) / 1024.0);
    // The "pass " prefix keeps these rows apart from a group that has the same name.
    for (const Renderer::Stats::PassTime& p : s.passes) {
      add(std::string("pass ") + p.name, "hand-over us", p.handOverMs * 1000.0);
      add(std::string("pass ") + p.name, "drawing us", p.drawingMs * 1000.0);
    }
    for (const Renderer::Stats::Group& g : s.groups) {
      // Leaving out an idle group does not bend its medians, as FrameTimes counts a missing figure
      // as 0 for that frame.
      if (g.draws == 0) continue;
      add(g.name, "triangles", static_cast<double>(g.triangles));
      add(g.name, "depth pre-pass", static_cast<double>(g.depthTriangles));
      add(g.name, "shadow", static_cast<double>(g.shadowTriangles));
      add(g.name, "draws", g.draws);
      // Bands are named by their edges: neighbouring edges of 50 and 100 would give "50-100 m",
      // and the last band, which has no upper edge, is written like "100+ m".
      for (int i = 0; i < Renderer::Stats::kDistanceBands; ++i) {
        const float from = Renderer::Stats::kBandFrom[i];
        const std::string band = i + 1 < Renderer::Stats::kDistanceBands
                                     ? std::to_string(static_cast<int>(from)) + "-" + std::to_string(static_cast<int>(Renderer::Stats::kBandFrom[i + 1])) + " m"
                                     : std::to_string(static_cast<int>(from)) + "+ m";
        add(g.name, band.c_str(), static_cast<double>(g.byDistance[i]));
      }
    }
    return counts;
  };
  h.tellPlayer = [](const std::string& message) {
    // A strip across the top of the screen, above every page, kept through scene loads.
    GameObject* g = GameObject::Find("PlayerNotice");
    // An empty message means the notice should go; if none was ever shown, there is nothing to
    // build or hide.
    if (!g && message.empty()) return;
    if (!g) {
      // Built on the first message only; later calls find it by name and change its text.
      g = game::ui::Canvas("PlayerNotice", 10000);
      GameObject::DontDestroyOnLoad(g);
      GameObject* strip = game::ui::Panel(g->transform(), "NoticeStrip", {0.5f, 1.f}, {0, -30}, {1240, 48});
      game::ui::Fill(strip, {0.08f, 0.1f, 0.2f, 0.92f})->raycastTarget = false;
      game::ui::Text(strip->transform(), "NoticeText", "", 24, {0.5f, 0.5f}, {0, 0}, {1220, 44},
                     {1.f, 0.82f, 0.2f, 1.f}, true);
    }
    // The canvas stays active (so that it can be found again); the strip comes and goes.
    if (Transform* strip = g->transform()->Find("NoticeStrip")) {
      // The runner sends an empty message when saving works again, which hides the strip here.
      strip->gameObject()->SetActive(!message.empty());
      if (Transform* t = strip->Find("NoticeText")) t->gameObject()->GetComponent<UiText>()->text = message;
    }
  };
  h.shutdown = [] {
    Font::Reset();
    AudioSystem::Shutdown();
    // The renderer was installed on the window, so it goes before the window is closed.
    Renderer::Uninstall();
    if (g_windowed) TheWindow().Close();
  };
  return h;
}

}  // namespace app
