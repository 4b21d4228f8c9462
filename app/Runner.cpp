#include "app/Runner.h"

#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/FrameTimes.h"
#include "app/Recorder.h"
#include "app/Script.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/platform/PersistentStore.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/StoreSystem.h"

namespace app {
using namespace engine;

namespace {

// CPU time of the calling thread so far.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Prints the position and heading of named objects after each frame's late updates.
class TraceSystem : public EngineSystem {
 public:
  explicit TraceSystem(std::vector<std::string> names) : names_(std::move(names)) {}
  void AfterLateUpdate() override {
    for (auto& n : names_) {
      GameObject* g = GameObject::Find(n);
      if (!g) g = GameObject::FindWithTag(n);
      if (!g) continue;
      Vector3 p = g->transform()->position();
      char buf[160];
      std::snprintf(buf, sizeof buf, "trace %s %.3f %.3f %.3f %.1f", n.c_str(), p.x, p.y, p.z,
                    g->transform()->eulerAngles().y);
      Log::Write(buf);
    }
  }

 private:
  std::vector<std::string> names_;
};

}  // namespace

int Run(const Options& given, std::vector<SceneDefinition> buildList, const RunHooks& hooks) {
  Options o = given;
  Script script;
  std::string error;
  if (o.script && !script.Load(*o.script, error)) {
    std::fprintf(stderr, "busgame: %s\n", error.c_str());
    return 2;
  }
  // Replaying a recorded session: its seed unless another is given, and its outcomes reported.
  if (script.recorded()) {
    if (!o.seed) o.seed = script.recordedSeed();
    if (!o.level && !o.freeRide) {
      o.level = script.recordedLevel();
      o.freeRide = script.recordedFreeRide();
    }
    o.reportOutcome = true;
  }
  // Recording: the run needs a known seed to be replayed.
  Recorder recorder;
  if (o.record) {
    if (!o.seed)
      o.seed = static_cast<unsigned long long>(std::chrono::system_clock::now().time_since_epoch().count()) % 1000000007ull;
    if (!recorder.Open(*o.record, *o.seed, o.level.value_or(0), o.freeRide, error)) {
      std::fprintf(stderr, "busgame: %s\n", error.c_str());
      return 1;
    }
    SetInputFeedObserver([&recorder](const InputFeed& f) { recorder.Feed(f); });
  }

  // The save file.
  std::string dir = o.saveDir ? *o.saveDir : DefaultSaveDir();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  static PersistentStore store;
  if (!store.Open(dir + "/" + kSaveFileName)) {
    if (store.LockedElsewhere())
      std::fprintf(stderr, "busgame: the save in %s is in use by another running busgame; not starting a second one\n",
                   dir.c_str());
    else
      std::fprintf(stderr, "busgame: cannot open a save file in %s\n", dir.c_str());
    return 1;
  }
  bool saveFailureReported = false, noticeUp = false;
  // Told once; the log has a line for every failed commit. The notice goes when saving works again.
  auto reportSaveFailure = [&] {
    if (noticeUp && store.FailedCommits() == 0) {
      noticeUp = false;
      if (hooks.tellPlayer) hooks.tellPlayer("");
    }
    if (saveFailureReported || store.FailedCommits() == 0) return;
    saveFailureReported = true;
    const std::string msg = "your progress cannot be saved to " + store.Path() + " (" + store.LastCommitError() +
                            "); the game keeps trying";
    std::fprintf(stderr, "busgame: %s\n", msg.c_str());
    Log::Error(msg);
    if (hooks.tellPlayer) {
      noticeUp = true;
      hooks.tellPlayer("Your progress cannot be saved (" + store.LastCommitError() + ")");
    }
  };
  PlayerPrefs::Use(&store);

  if (o.seed) Random::InitState(*o.seed);
  // A recorded session must replay frame for frame: its loads take their frames as headless ones do.
  SceneManager::deterministicLoads = o.headless || o.record.has_value();
  // The older menu interface, as if chosen in the settings; the choice stays in the save.
  if (o.olderMenu) PlayerPrefs::SetInt("OlderMenu", 1);
  Engine::AddSystem(&Input::System());
  Engine::AddSystem(&StoreSystem::Get());
  TraceSystem traces(o.traces);
  if (!o.traces.empty()) Engine::AddSystem(&traces);

  bool windowed = !o.headless;
  if (windowed) {
    if (!hooks.openWindow || !hooks.openWindow(o)) {
      std::fprintf(stderr,
                   "busgame: no display to open a window on; run `xvfb-run make run`, or play headless "
                   "with `busgame --headless ...`\n");
      return 1;
    }
  }
  if (hooks.installSystems) hooks.installSystems(!windowed);

  SceneManager::SetBuildList(std::move(buildList));
  int sceneLog = SceneManager::AddSceneLoaded(
      [](Scene& s, LoadSceneMode) { Log::Write("scene: " + s.name()); });
  int first = o.scene ? SceneManager::BuildIndexOf(*o.scene) : 0;
  if (first < 0) {
    std::fprintf(stderr, "busgame: no scene \"%s\" in the build list\n", o.scene->c_str());
    return 2;
  }
  // Every run begins in the start scene, so the objects it keeps for the whole run are there;
  // another scene asked for is opened after its first frame.
  const bool sceneAfterBoot = first > 0 && hooks.openScene;
  SceneManager::LoadScene(sceneAfterBoot ? 0 : first);
  SceneManager::ProcessPendingLoad();

  const double headlessDt = o.dt ? *o.dt : 1.0 / 20.0;
  double frameTime = 0.0;
  int code = 0;
  FrameTimes frameTimes;
  const auto runStart = std::chrono::steady_clock::now();
  for (long frame = 0;; ++frame) {
    if (o.frames && frame >= *o.frames) break;
    if (o.seconds && frameTime >= *o.seconds - 1e-9) break;
    if (!o.frames && !o.seconds && script.endFrame() && Time::frameCount >= *script.endFrame()) break;
    if (Application::quitRequested) break;
    recorder.SetFrame(Time::frameCount);  // what the window and the script feed now, this frame takes in
    if (windowed && hooks.pumpEvents && !hooks.pumpEvents()) break;
    if (!script.ApplyDue(Time::frameCount, error)) {
      std::fprintf(stderr, "busgame: %s\n", error.c_str());
      code = 2;
      break;
    }
    double dt = windowed && hooks.waitFrame ? hooks.waitFrame() : headlessDt;
    if (auto recordedDt = script.DtAt(Time::frameCount)) dt = *recordedDt;
    if (o.dt) dt = *o.dt;
    recorder.FrameDelta(Time::frameCount, dt);
    recorder.SetFrame(Time::frameCount + 1);  // what the game feeds during the frame, the next one takes in
    const auto frameStart = std::chrono::steady_clock::now();
    const double cpuStart = o.frameTimes ? ThreadCpuSeconds() : 0.0;
    // The frame belongs to the scene it runs and draws; a load it asks for is built at its end.
    const std::string frameScene = o.frameTimes ? SceneManager::GetActiveScene().name() : std::string();
    Engine::Frame(static_cast<float>(dt));
    reportSaveFailure();
    if (o.frameTimes) {
      auto since = [&](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double>(t - runStart).count();
      };
      frameTimes.Add(frameScene, since(frameStart), since(std::chrono::steady_clock::now()));
      if (windowed) frameTimes.AddMainThread(frameScene, ThreadCpuSeconds() - cpuStart);
      if (hooks.frameCounts) frameTimes.AddCounts(frameScene, hooks.frameCounts());
    }
    frameTime += dt;
    if (frame == 0 && sceneAfterBoot) {
      hooks.openScene(*o.scene);
      SceneManager::ProcessPendingLoad();
    }
    if (frame == 0 && hooks.afterBoot) hooks.afterBoot(o);
    if (o.screenshot && o.atFrame && frame >= *o.atFrame) {
      bool ok = hooks.saveScreenshot && hooks.saveScreenshot(*o.screenshot);
      if (!ok) {
        std::fprintf(stderr, "busgame: could not write the screenshot %s\n", o.screenshot->c_str());
        code = 1;
      }
      break;
    }
  }

  if (Application::exitCode != 0) code = code ? code : Application::exitCode;
  if (o.record) {
    recorder.End(Time::frameCount);
    SetInputFeedObserver(nullptr);
  }
  store.Commit();
  reportSaveFailure();
  if (store.PendingCount() > 0) {
    std::fprintf(stderr, "busgame: %zu changed keys could not be saved to %s (%s)\n", store.PendingCount(),
                 store.Path().c_str(), store.LastCommitError().c_str());
    code = code ? code : 1;
  }
  if (o.frameTimes) frameTimes.Print(stdout);
  if (o.dumpStore) {
    std::ofstream out(*o.dumpStore);
    out << store.DumpSavedJson() << "\n";
    if (!out) {
      std::fprintf(stderr, "busgame: cannot write %s\n", o.dumpStore->c_str());
      code = code ? code : 1;
    }
  }
  SceneManager::RemoveSceneLoaded(sceneLog);
  if (hooks.shutdown) hooks.shutdown();
  Engine::Reset();
  store.Close();
  return code;
}

}  // namespace app
