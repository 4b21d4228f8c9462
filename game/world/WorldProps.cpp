/*
 * Small independent behaviours that act in engine callbacks: some prepare their object in Awake or
 * Start, others react to a collider's tag on entry. They share no fields, but AIEnable can switch
 * a car back on that AIDisableandEnable took away.
 */
#include "game/world/WorldProps.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"

namespace game {
using namespace engine;

// Clip and volume are copied here once, so they must be set before Awake; later changes to the
// fields do not reach the source.
void TriggerSound::Awake() {
  triggerAudioSource = gameObject()->AddComponent<AudioSource>();
  triggerAudioSource->clip = triggerSound;
  triggerAudioSource->playOnAwake = false;
  triggerAudioSource->loop = false;
  triggerAudioSource->volume = soundVolume;
}

void TriggerSound::OnTriggerEnter(Collider& other) {
  const std::string& t = other.tag();
  // An unset tag name is skipped, so it cannot match anything.
  bool tagged = (!tagName1.empty() && t == tagName1) || (!tagName2.empty() && t == tagName2);
  if (tagged && other.gameObject()->layer != 2 && triggerAudioSource) triggerAudioSource->Play();
}

void AIEnable::Start() {
  for (GameObject* car : AI)
    if (car) car->SetActive(false);
}

void AIEnable::OnTriggerEnter(Collider& other) {
  if (!other.CompareTag("Player")) return;
  for (GameObject* car : AI)
    if (car) car->SetActive(true);
}

void AIDisableandEnable::OnTriggerEnter(Collider& other) {
  static const char* kTraffic[] = {"AI_1", "AI_2", "AI_3", "AI_4", "AI_5"};
  for (const char* t : kTraffic)
    if (other.CompareTag(t)) {
      other.gameObject()->SetActive(false);
      return;
    }
}

void BarrierBehaviour::Awake() {
  if (auto* c = GetComponent<Collider>()) c->set_isTrigger(triggerCollider);
  if (auto* r = GetComponent<MeshRenderer>()) r->set_enabled(show);
}

// The step ignores frame time: four frames make a full turn at any frame rate.
void rotateNew::Update() { transform()->Rotate(Vec::forward, -90.f, Space::Self); }

void AnimationOnNOff::Start() {
  if (auto* a = GetComponent<Animator>()) a->set_enabled(false);
  Invoke("AnimationTrue", 1.f);
}

void AnimationOnNOff::AnimationTrue() {
  if (auto* a = GetComponent<Animator>()) a->set_enabled(true);
}

void AnimationOnNOff::RegisterOperations(OperationTable<AnimationOnNOff>& t) {
  t.Add("AnimationTrue", &AnimationOnNOff::AnimationTrue);
}

}  // namespace game
