#include "game/world/SignalOn.h"

#include "engine/core/GameObject.h"
#include "engine/platform/Input.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/ScreenElements.h"

namespace game {
using namespace engine;

bool IsPlayerCollider(const Collider* c) {
  if (!c || !c->gameObject()) return false;
  if (c->CompareTag("Player")) return true;
  Rigidbody* body = c->attachedRigidbody();
  return body && body->CompareTag("Player");
}

void SignalOn::Start() {
  GreenLightsOn();
  SetActiveIf(colliders, false);
}

void SignalOn::OnTriggerEnter(Collider& other) {
  if (!other.CompareTag("Player")) return;
  SetActiveIf(redLight_1, true);
  SetActiveIf(redLight_2, true);
  for (GameObject* g : {greenLight_1, greenLight_2, greenLight_3, greenLight_4}) SetActiveIf(g, false);
  SetActiveIf(colliders, true);
  // Each entry schedules its own pair: a second entry restarts the red look, and the first pair
  // still ends the phase 5 seconds after the first entry.
  Invoke("GreenLightsOn", 5.f);
  Invoke("DisableAllObjects", 5.f);
}

void SignalOn::GreenLightsOn() {
  SetActiveIf(redLight_1, false);
  SetActiveIf(redLight_2, false);
  for (GameObject* g : {greenLight_1, greenLight_2, greenLight_3, greenLight_4}) SetActiveIf(g, true);
}

void SignalOn::DisableAllObjects() {
  for (GameObject* g : disableAll) SetActiveIf(g, false);
}

bool SignalOn::red() const {
  return (redLight_1 && redLight_1->activeSelf()) || (redLight_2 && redLight_2->activeSelf());
}

void SignalOn::RegisterOperations(OperationTable<SignalOn>& t) {
  t.Add("GreenLightsOn", &SignalOn::GreenLightsOn);
  t.Add("DisableAllObjects", &SignalOn::DisableAllObjects);
}

void hitSignal::Start() {
  if (!signalPop) return;
  if (auto* pic = signalPop->GetComponent<ScreenPicture>())
    pic->pixelInset = {0, 0, 596.f / buildTexPageWidth * static_cast<float>(Screen::width),
                       176.f / buildTexPageHeight * static_cast<float>(Screen::height)};
  signalPop->SetActive(false);
}

void hitSignal::OnCollisionEnter(Collision& collision) {
  if (!signalPop || !IsPlayerCollider(collision.collider)) return;
  signalPop->SetActive(true);
  // Every knock schedules a hide; the first one due hides it, 2 seconds after the first knock.
  Invoke("SignalPopUp", 2.f);
}

void hitSignal::SignalPopUp() {
  if (signalPop) signalPop->SetActive(false);
}

void hitSignal::RegisterOperations(OperationTable<hitSignal>& t) { t.Add("SignalPopUp", &hitSignal::SignalPopUp); }

}  // namespace game
