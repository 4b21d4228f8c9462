#pragma once
// A loaded scene: the objects it owns, in creation order.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class GameObject;

class Scene {
 public:
  Scene(std::string name, int buildIndex);
  ~Scene();
  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  bool isLoaded() const { return loaded_; }
  std::vector<GameObject*> GetRootGameObjects() const;
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
  // The live objects of this scene with this name (kind 0) or tag (kind 1), active or not, in
  // scene order.
  template <class F> void ForEachWith(int kind, const std::string& key, F&& fn) const {
    auto it = index_[kind].find(key);
    if (it == index_[kind].end()) return;
    for (const Keyed& e : it->second.items)
      if (e.obj && fn(e.obj)) return;  // fn returns true to stop
  }

 private:
  friend class GameObject;
  friend class SceneManager;
  friend class Engine;
  std::string name_;
  int buildIndex_;
  bool loaded_ = true;  // false only while its builder runs
  std::vector<std::unique_ptr<GameObject>> objects_;

  // Objects by name and by tag, kept current as objects come, go, move scene or change name or
  // tag. An object that leaves a key leaves a hole (obj null, its place kept), filled again if it
  // comes back; holes are swept out once they are half the list.
  struct Keyed {
    unsigned long order;
    GameObject* obj;
  };
  struct KeyList {
    std::vector<Keyed> items;  // by order
    size_t holes = 0;
  };
  std::unordered_map<std::string, KeyList> index_[2];
  static std::vector<Keyed>::iterator KeyAt(std::vector<Keyed>& items, unsigned long order);
  void Index(int kind, GameObject* o, const std::string& key);
  void Unindex(int kind, GameObject* o, const std::string& key);
};

}  // namespace engine
