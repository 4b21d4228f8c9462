/*
 * Keeps lookup lists by name and tag beside the objects a scene owns, each list sorted by the
 * object's order number. Index appends or finds the object's place by binary search, and Unindex
 * blanks that place so that a return can refill it cheaply.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace engine {

Scene::Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
Scene::~Scene() = default;

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (!o->destroyed() && o->transform()->parent() == nullptr) out.push_back(o.get());
  return out;
}

std::vector<Scene::Keyed>::iterator Scene::KeyAt(std::vector<Keyed>& items, unsigned long order) {
  return std::lower_bound(items.begin(), items.end(), order,
                          [](const Keyed& e, unsigned long o) { return e.order < o; });
}

void Scene::Index(int kind, GameObject* o, const std::string& key) {
  KeyList& list = index_[kind][key];
  auto& items = list.items;
  if (items.empty() || items.back().order < o->order_) {
    items.push_back({o->order_, o});
    return;
  }
  auto it = KeyAt(items, o->order_);
  if (it != items.end() && it->order == o->order_) {
    // Only a real hole lowers the count; indexing an object that is already present changes
    // nothing.
    if (!it->obj) --list.holes;
    it->obj = o;
    return;
  }
  items.insert(it, {o->order_, o});
}

void Scene::Unindex(int kind, GameObject* o, const std::string& key) {
  auto found = index_[kind].find(key);
  if (found == index_[kind].end()) return;
  KeyList& list = found->second;
  auto& items = list.items;
  auto it = KeyAt(items, o->order_);
  // An object that is absent or already blanked is ignored, so no hole is counted twice.
  if (it == items.end() || it->order != o->order_ || it->obj != o) return;
  it->obj = nullptr;
  // With 4 places, the second hole is kept (4 > 4 fails) and the third triggers the sweep (6 > 4).
  if (++list.holes * 2 > items.size()) {
    items.erase(std::remove_if(items.begin(), items.end(), [](const Keyed& e) { return !e.obj; }), items.end());
    list.holes = 0;
  }
}

}  // namespace engine
