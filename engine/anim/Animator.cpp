/*
 * Looks up animation parameters by name, giving false or zero for a name that was not set, and
 * registers the setters as operations.
 */
#include "engine/anim/Animator.h"

namespace engine {

bool Animator::GetBool(const std::string& name) const {
  // Uses find rather than [], so asking for an unknown name does not add an entry.
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

float Animator::GetFloat(const std::string& name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? 0.f : it->second;
}

int Animator::GetInteger(const std::string& name) const {
  auto it = ints_.find(name);
  return it == ints_.end() ? 0 : it->second;
}

void Animator::RegisterOperations(OperationTable<Animator>& t) {
  t.Add("SetBool", &Animator::SetBool);
  t.Add("SetFloat", &Animator::SetFloat);
  t.Add("SetInteger", &Animator::SetInteger);
  t.Add("SetTrigger", &Animator::SetTrigger);
  t.Add("ResetTrigger", &Animator::ResetTrigger);
}

}  // namespace engine
