#pragma once
// The build list of named scenes and the switch between them. Scenes are built by code: a builder
// plays the part of the authored scene. A load asked for in a frame happens at the end of that frame.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"

namespace engine {

enum class LoadSceneMode { Single, Additive };

// Work a scene may do off the main thread before it is built (reading and parsing its data,
// generating meshes). It reports progress 0..1 and returns what the builder needs.
using ScenePreload = std::function<std::shared_ptr<void>(const std::function<void(float)>& progress)>;
using SceneBuilder = std::function<void(Scene& scene, const std::shared_ptr<void>& preloaded)>;
// Run on the main thread when a background load starts; returns the work for the loading thread,
// which may take along what only the main thread can read (the store, the scene's objects).
using ScenePreloadStart = std::function<ScenePreload()>;

struct SceneDefinition {
  // A constructor rather than an aggregate, so a scene without preloads is written {"Name", Build}.
  SceneDefinition(std::string name_, SceneBuilder build_, ScenePreload preload_ = nullptr,
                  ScenePreloadStart startPreload_ = nullptr)
      : name(std::move(name_)), build(std::move(build_)), preload(std::move(preload_)),
        startPreload(std::move(startPreload_)) {}
  std::string name;
  SceneBuilder build;
  ScenePreload preload;            // optional
  ScenePreloadStart startPreload;  // optional; when set, used instead of `preload`
};

// A background load, polled by its caller.
class AsyncOperation {
 public:
  float progress() const { return progress_.load(); }
  bool isDone() const { return done_.load(); }
  bool allowSceneActivation = true;

 private:
  friend class SceneManager;
  std::atomic<float> progress_{0.f};
  std::atomic<bool> done_{false};
};

class SceneManager {
 public:
  static void SetBuildList(std::vector<SceneDefinition> scenes);
  static const std::vector<SceneDefinition>& BuildList();
  static int sceneCountInBuildSettings();
  static int BuildIndexOf(const std::string& name);  // -1 when absent

  static void LoadScene(const std::string& name);
  static void LoadScene(int buildIndex);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);

  static Scene& GetActiveScene();
  // The scene that holds objects marked to survive loads.
  static Scene& PersistentScene();
  // Where GameObject::Create puts new objects: the scene being built, else the active scene.
  static Scene& TargetScene();
  static bool loadPending();
  // Headless runs wait for a background load's worker at the next frame, so that a run with a
  // seed and a script repeats frame for frame; in a window loads finish when they finish.
  static bool deterministicLoads;

  // Scene-loaded notification: after the new scene's objects are created and woken, before their Start.
  using LoadedHandler = std::function<void(Scene&, LoadSceneMode)>;
  static int AddSceneLoaded(LoadedHandler handler);  // returns a token
  static void RemoveSceneLoaded(int token);

  // Engine side.
  static void ProcessPendingLoad();   // end of frame
  static void PollBackgroundLoads();  // start of frame
  static void Reset();                // unload everything (tests, shutdown)

 private:
  static void DestroyAllIn(Scene& scene);
  static bool BeginSwitch(int index, const std::shared_ptr<void>& preloaded, std::shared_ptr<AsyncOperation> op);
};

}  // namespace engine
