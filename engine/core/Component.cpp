/*
 * Answers a component's questions through its owning GameObject and passes enabled changes on to
 * it; transform, CompareTag and isActiveAndEnabled cope with having no owner, while name and tag
 * need one.
 */
#include "engine/core/Component.h"

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine {

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }
const std::string& Component::name() const { return gameObject_->name; }
const std::string& Component::tag() const { return gameObject_->tag; }
bool Component::CompareTag(const std::string& t) const { return gameObject_ && gameObject_->tag == t; }
bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::SetDelivered(bool on) {
  enabledCalled_ = on;
  // Behaviour's constructor sets behaviour_, which is what makes the static cast valid here.
  if (behaviour_) Engine::NoteRunning(static_cast<Behaviour*>(this), on);
}

void Component::set_enabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  if (gameObject_) gameObject_->DeliverActivation();
}

}  // namespace engine
