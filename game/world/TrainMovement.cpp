/*
 * Runs a railway crossing from the player's entry to the open barriers. The entry shuts the
 * barriers, starts the train and schedules the opening; Update then moves the train while
 * isTrainMoved is set and opens the gates once isGatesOpened is. The smaller behaviours work apart
 * from that: foot gates follow their Animator, tunnel carriages their position, and a lane blocker
 * the angle of its barrier arm.
 */
#include "game/world/TrainMovement.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/MeshRenderer.h"
#include "game/world/SignalOn.h"
#include "game/world/Sounds.h"

namespace game {
using namespace engine;

float TrainMovement::AdvanceFor(int skyBox) {
  if (skyBox == 0) return 2.0f;
  if (skyBox == 1) return 2.5f;
  return 1.5f;
}

void TrainMovement::Start() {
  newTrainPos = AdvanceFor(PlayerPrefs::GetInt("SkyBox"));
  // Overwrites any value set before Start, as the lines around it do for the train step and both
  // open rotations.
  newPosition = 15.f;
  rot1 = Quat::Euler(0.f, 90.f, 290.f);
  rot2 = Quat::Euler(0.f, 270.f, 290.f);
  for (GameObject* g : {greenLight_1, greenLight_2, downGreenLite_1, downGreenLite_2}) SetActiveIf(g, false);
}

void TrainMovement::OnTriggerEnter(Collider& other) {
  // isGatesOpened is never cleared, so a later entry does nothing even after the train has
  // stopped.
  if (!other.CompareTag("Player") || isTrainMoved || isGatesOpened) return;
  // The barriers are turned in their mounts' frames (see the crossing builder).
  if (gate_1) gate_1->transform()->set_localRotation(Quat::Euler(0.f, 90.f, 0.f));
  if (gate_2) gate_2->transform()->set_localRotation(Quat::Euler(0.f, 270.f, 0.f));
  if (Sounds* bank = Sounds::soundsNew)
    if (bank->trainPass) bank->trainPass->Play();
  isTrainMoved = true;
  Invoke("GatesOpenTrue", newPosition);
}

void TrainMovement::Update() {
  if (isTrainMoved) {
    // A fixed step a frame, but none while the game stands still (paused, or a hint is up).
    if (train && Time::timeScale > 0.f) train->transform()->Translate({0.f, 0.f, newTrainPos}, Space::World);
    // A new invocation every frame; the first one due ends the run, 15 seconds after the start.
    Invoke("TrainMovedFalse", newPosition);
  }
  if (isGatesOpened) GatesOpen();
}

void TrainMovement::GatesOpen() {
  float t = Time::deltaTime;
  // Each call turns the arm by the share t of the angle still left, so it starts fast and eases
  // out: at 0.02 s a frame, 70 degrees shrinks by 1.4, then by 1.37. One call is not enough;
  // Update has to repeat it.
  if (gate_1) gate_1->transform()->set_localRotation(Quat::Slerp(gate_1->transform()->localRotation(), rot1, t));
  if (gate_2) gate_2->transform()->set_localRotation(Quat::Slerp(gate_2->transform()->localRotation(), rot2, t));
  for (GameObject* g : {greenLight_1, greenLight_2, downGreenLite_1, downGreenLite_2}) SetActiveIf(g, true);
  for (GameObject* g : {redLight_1, redLight_2, downRedLite_1, downRedLite_2}) SetActiveIf(g, false);
}

void TrainMovement::TrainMovedFalse() { isTrainMoved = false; }

void TrainMovement::GatesOpenTrue() {
  isGatesOpened = true;
  if (Sounds* bank = Sounds::soundsNew)
    if (bank->trainPass) bank->trainPass->Stop();
}

void TrainMovement::RegisterOperations(OperationTable<TrainMovement>& t) {
  t.Add("GatesOpen", &TrainMovement::GatesOpen);
  t.Add("TrainMovedFalse", &TrainMovement::TrainMovedFalse);
  t.Add("GatesOpenTrue", &TrainMovement::GatesOpenTrue);
}

void OpenGate::OnTriggerEnter(Collider& other) {
  if (other.CompareTag("Player") && gateAnim) gateAnim->set_enabled(true);
}

void FootGates::LateUpdate() {
  auto* anim = GetComponent<Animator>();
  if (!anim || !anim->enabled()) return;
  running_ += Time::deltaTime;
  // The count includes the closing swing: at 90 degrees a second and 15 seconds, a 90 degree leaf
  // moves for 1 second and stands shut for about 14.
  bool shut = running_ < closedSeconds;
  float step = degreesPerSecond * Time::deltaTime;
  for (Leaf& l : leaves) {
    if (!l.leaf) continue;
    float yaw = l.leaf->localEulerAngles().y;
    l.leaf->set_localRotation(Quat::Euler(0.f, Mathf::MoveTowardsAngle(yaw, shut ? l.closedYaw : l.openYaw, step), 0.f));
  }
}

void TrainInTunnel::LateUpdate() {
  for (Transform* car : transform()->children()) {
    auto* r = car->GetComponent<MeshRenderer>();
    if (!r) continue;
    float z = r->bounds().center.z;
    // The middle decides for the whole carriage, and one exactly at a mouth is hidden.
    bool open = z > lineFrom && z < lineTo;
    if (r->enabled() != open) r->set_enabled(open);
  }
}

// Without an arm this is false, which keeps the blocker off.
bool BarrierBlock::closed() const { return arm && Quat::Angle(arm->localRotation(), down) < downWithin; }

void BarrierBlock::LateUpdate() {
  if (!blocker) return;
  bool want = closed();
  if (blocker->activeSelf() != want) blocker->SetActive(want);
}

}  // namespace game
