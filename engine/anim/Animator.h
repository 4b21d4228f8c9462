#pragma once
// Parameters of an animated thing (a child walking, a gate opening): game code sets them, the
// procedural animation of the figure or prop reads them each frame. `enabled` switches it off,
// `speed` scales how fast it plays.
#include <map>
#include <set>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Operations.h"

namespace engine {

class Animator : public Component {
  BUSGAME_COMPONENT(Animator)
 public:
  float speed = 1.f;

  void SetBool(const std::string& name, bool value) { bools_[name] = value; }
  bool GetBool(const std::string& name) const;
  void SetFloat(const std::string& name, float value) { floats_[name] = value; }
  float GetFloat(const std::string& name) const;
  void SetInteger(const std::string& name, int value) { ints_[name] = value; }
  int GetInteger(const std::string& name) const;
  // A trigger stays set until the animation consumes it (or ResetTrigger).
  void SetTrigger(const std::string& name) { triggers_.insert(name); }
  void ResetTrigger(const std::string& name) { triggers_.erase(name); }
  bool IsTriggerSet(const std::string& name) const { return triggers_.count(name) != 0; }
  bool ConsumeTrigger(const std::string& name) { return triggers_.erase(name) != 0; }

  static void RegisterOperations(OperationTable<Animator>& t);

 private:
  std::map<std::string, bool> bools_;
  std::map<std::string, float> floats_;
  std::map<std::string, int> ints_;
  std::set<std::string> triggers_;
};

}  // namespace engine
