/*
 * Switches between the scenes of a build list through a single pending slot. Direct loads fill the
 * slot at once, while background loads fill it from PollBackgroundLoads when their work has
 * finished and activation is allowed. ProcessPendingLoad empties the slot and BeginSwitch does the
 * rest: it tears down the active scene, builds and wakes the new one, then calls the handlers. A
 * second, persistent scene is left alone by a switch and emptied by Reset.
 */
#include "engine/core/SceneManager.h"

#include <map>
#include <optional>
#include <thread>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

struct Pending {
  int index;
  std::shared_ptr<void> data;
  std::shared_ptr<AsyncOperation> op;
};

// Held by unique_ptr so that its address stays fixed while the list grows, since the worker writes
// through a raw pointer. The worker must be joined before this is destroyed: destroying a joinable
// std::thread terminates the program.
struct Background {
  int index;
  std::shared_ptr<AsyncOperation> op;
  std::thread worker;
  std::shared_ptr<void> result;
  // Stored after result, so a thread that reads true here can also read result.
  std::atomic<bool> finished{false};
};

struct State {
  std::vector<SceneDefinition> list;
  std::unique_ptr<Scene> active = std::make_unique<Scene>("Untitled", -1);
  std::unique_ptr<Scene> persistent = std::make_unique<Scene>("DontDestroyOnLoad", -1);
  Scene* building = nullptr;
  // One slot, so a later request replaces one not yet processed.
  std::optional<Pending> pending;
  std::vector<std::unique_ptr<Background>> background;
  std::map<int, SceneManager::LoadedHandler> handlers;
  int nextToken = 1;
};

State& S() {
  static State s;
  return s;
}


}  // namespace

void SceneManager::DestroyAllIn(Scene& scene) {
  // OnDisable for everything first, then OnDestroy, then free: callbacks may still look at neighbours.
  for (auto& o : scene.objects_)
    for (auto& c : o->components_)
      if (!c->destroyed() && c->enabledCalled_) {
        c->SetDelivered(false);
        c->OnDisable();
      }
  for (auto& o : scene.objects_) {
    for (auto& c : o->components_) {
      if (c->destroyed()) continue;
      // A component that never woke gets no OnDestroy, but is still marked destroyed.
      if (c->awoken_) c->OnDestroy();
      c->destroyed_ = true;
      if (auto* b = dynamic_cast<Behaviour*>(c.get())) Engine::Unregister(b);
    }
    o->destroyed_ = true;
  }
  // The index holds raw pointers to these objects, so it is emptied before they are freed.
  for (auto& index : scene.index_) index.clear();
  scene.objects_.clear();
  detail::HierarchyChanged();
  detail::ComponentsChanged();
}

namespace detail {
bool SceneBuilding() { return S().building != nullptr; }
}  // namespace detail

void SceneManager::SetBuildList(std::vector<SceneDefinition> scenes) { S().list = std::move(scenes); }
const std::vector<SceneDefinition>& SceneManager::BuildList() { return S().list; }
int SceneManager::sceneCountInBuildSettings() { return static_cast<int>(S().list.size()); }

int SceneManager::BuildIndexOf(const std::string& name) {
  for (size_t i = 0; i < S().list.size(); ++i)
    if (S().list[i].name == name) return static_cast<int>(i);
  return -1;
}

// An unknown name arrives as -1 from BuildIndexOf and fails the same range test as a bad number.
// On failure the pending slot keeps what it had.
static bool CheckIndex(int index, const std::string& what) {
  if (index >= 0 && index < SceneManager::sceneCountInBuildSettings()) return true;
  Log::Error("scene " + what + " is not in the build list; staying in \"" + SceneManager::GetActiveScene().name() +
             "\"");
  return false;
}

void SceneManager::LoadScene(const std::string& name) {
  int index = BuildIndexOf(name);
  if (CheckIndex(index, "\"" + name + "\"")) S().pending = Pending{index, nullptr, nullptr};
}

void SceneManager::LoadScene(int buildIndex) {
  if (CheckIndex(buildIndex, std::to_string(buildIndex))) S().pending = Pending{buildIndex, nullptr, nullptr};
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
  int index = BuildIndexOf(name);
  if (!CheckIndex(index, "\"" + name + "\"")) return nullptr;
  return LoadSceneAsync(index);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
  if (!CheckIndex(buildIndex, std::to_string(buildIndex))) return nullptr;
  auto bg = std::make_unique<Background>();
  bg->index = buildIndex;
  bg->op = std::make_shared<AsyncOperation>();
  const SceneDefinition& def = S().list[static_cast<size_t>(buildIndex)];
  // startPreload runs here, on the calling thread. If it returns nothing, no worker starts, and
  // preload is not tried instead.
  ScenePreload preload = def.startPreload ? def.startPreload() : def.preload;
  if (preload) {
    Background* raw = bg.get();
    auto op = bg->op;
    bg->worker = std::thread([raw, op, preload] {
      // Reports are clamped and scaled to leave the last tenth for the switch: 0.5 shows as 0.45,
      // and 2 shows as 0.9. The captured op keeps the progress value alive even if the caller
      // drops its pointer.
      raw->result = preload([op](float p) { op->progress_.store(0.9f * std::min(1.f, std::max(0.f, p))); });
      raw->finished.store(true);
    });
  } else {
    // With no work to do, the load is still activated through the next poll, so callers see the
    // same sequence either way.
    bg->finished.store(true);
  }
  auto op = bg->op;
  S().background.push_back(std::move(bg));
  return op;
}

bool SceneManager::deterministicLoads = false;

void SceneManager::PollBackgroundLoads() {
  auto& bgs = S().background;
  for (size_t i = 0; i < bgs.size();) {
    Background& b = *bgs[i];
    // Setting finished is the worker's last step, so after this join the test below passes.
    if (deterministicLoads && b.worker.joinable()) b.worker.join();
    if (!b.finished.load()) {
      ++i;
      continue;
    }
    if (b.worker.joinable()) b.worker.join();
    b.op->progress_.store(0.9f);
    // A load held back by its caller stays in the list at 0.9 and is looked at again on the next
    // poll.
    if (!b.op->allowSceneActivation) {
      ++i;
      continue;
    }
    S().pending = Pending{b.index, b.result, b.op};
    // The next entry slides into place i, so i is not advanced.
    bgs.erase(bgs.begin() + static_cast<long>(i));
  }
}

Scene& SceneManager::GetActiveScene() { return *S().active; }
Scene& SceneManager::PersistentScene() { return *S().persistent; }
Scene& SceneManager::TargetScene() { return S().building ? *S().building : *S().active; }
bool SceneManager::loadPending() { return S().pending.has_value(); }

int SceneManager::AddSceneLoaded(LoadedHandler handler) {
  int token = S().nextToken++;
  S().handlers[token] = std::move(handler);
  return token;
}

void SceneManager::RemoveSceneLoaded(int token) { S().handlers.erase(token); }

void SceneManager::ProcessPendingLoad() {
  if (!S().pending) return;
  // Taken out of the slot before switching, so a load requested by the builder or a handler is
  // kept for the next call instead of being wiped.
  Pending p = std::move(*S().pending);
  S().pending.reset();
  BeginSwitch(p.index, p.data, p.op);
}

bool SceneManager::BeginSwitch(int index, const std::shared_ptr<void>& preloaded, std::shared_ptr<AsyncOperation> op) {
  State& s = S();
  // Listeners are told while the old objects still exist.
  Engine::NotifySceneUnloading(*s.active);
  DestroyAllIn(*s.active);
  const SceneDefinition& def = s.list[static_cast<size_t>(index)];
  s.active = std::make_unique<Scene>(def.name, index);
  Scene& scene = *s.active;
  scene.loaded_ = false;
  s.building = &scene;
  if (def.build) def.build(scene, preloaded);
  // Cleared before waking. Objects created from here on still land in this scene, because
  // TargetScene falls back to the active one.
  s.building = nullptr;
  scene.loaded_ = true;
  // Wake in creation order, as an authored scene would.
  for (size_t i = 0; i < scene.objects_.size(); ++i) {
    GameObject* o = scene.objects_[i].get();
    if (!o->destroyed() && o->transform()->parent() == nullptr) o->DeliverActivation();
  }
  if (op) {
    // Marked done before the handlers run, so a handler that checks the operation sees it
    // finished.
    op->progress_.store(1.f);
    op->done_.store(true);
  }
  auto handlers = s.handlers;  // a handler may add or remove handlers
  // Looking each token up in the live map skips a handler that an earlier one removed. A handler
  // added during this loop first runs on the next switch.
  for (auto& [token, h] : handlers)
    if (s.handlers.count(token)) h(scene, LoadSceneMode::Single);
  return true;
}

void SceneManager::Reset() {
  State& s = S();
  // Workers write into the background entries, so they must end before the list is cleared.
  for (auto& b : s.background)
    if (b->worker.joinable()) b->worker.join();
  s.background.clear();
  s.pending.reset();
  // Systems holding objects (tweens, sounds, bodies) must let go before the objects are freed.
  Engine::NotifySceneUnloading(*s.active);
  Engine::NotifySceneUnloading(*s.persistent);
  DestroyAllIn(*s.active);
  DestroyAllIn(*s.persistent);
  s.active = std::make_unique<Scene>("Untitled", -1);
  s.persistent = std::make_unique<Scene>("DontDestroyOnLoad", -1);
  // The token counter is not reset, so a token from before cannot remove a handler added later.
  s.handlers.clear();
}

}  // namespace engine
