#pragma once
// A loaded scene: the objects it owns, in creation order.
#include <memory>
#include <string>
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

 private:
  friend class GameObject;
  friend class SceneManager;
  friend class Engine;
  std::string name_;
  int buildIndex_;
  bool loaded_ = true;  // false only while its builder runs
  std::vector<std::unique_ptr<GameObject>> objects_;
};

}  // namespace engine
