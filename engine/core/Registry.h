#pragma once
// The live components of one kind, in the order they woke, so that a system can visit them every
// frame without searching every object of the scene.
#include <algorithm>
#include <vector>

namespace engine {

template <class T> class Registry {
 public:
  static void Add(T* c) { Items().push_back(c); }
  static void Remove(T* c) {
    auto& v = Items();
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
  }
  static const std::vector<T*>& All() { return Items(); }

 private:
  static std::vector<T*>& Items() {
    static std::vector<T*> items;
    return items;
  }
};

}  // namespace engine
