#include "game/traffic/AIWaypoint.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "game/traffic/AIDriverController.h"
#include "game/traffic/AIWaypointEditor.h"

namespace game {
using namespace engine;

namespace {
// The vehicle a collider belongs to: its body's object (cars sit under their level's folder, so the
// top of the hierarchy is the level, not the car), else the top of its hierarchy.
GameObject* VehicleOf(Collider& c) {
  if (Rigidbody* rb = c.attachedRigidbody()) return rb->gameObject();
  return c.transform()->root()->gameObject();
}
}  // namespace

void AIWaypoint::Awake() {
  auto* r = GetComponent<MeshRenderer>();
  if (r) r->set_enabled(false);
  if (!useTrigger) return;
  // The volume takes the marker's size, as a collider added to a shown object fits its model.
  auto* box = gameObject()->AddComponent<BoxCollider>();
  if (r && r->mesh && !r->mesh->vertices.empty()) {
    Vector3 lo = r->mesh->vertices.front(), hi = lo;
    for (Vector3 v : r->mesh->vertices) {
      lo = glm::min(lo, v);
      hi = glm::max(hi, v);
    }
    box->set_size(hi - lo);
    box->set_center((lo + hi) * 0.5f);
  }
  box->set_isTrigger(true);
  gameObject()->layer = 2;
}

void AIWaypoint::OnTriggerEnter(Collider& other) {
  if (!useTrigger) return;
  GameObject* root = VehicleOf(other);
  auto* editor = root->GetComponentInChildren<AIWaypointEditor>();
  Transform* parent = transform()->parent();
  if (!editor || !parent || editor->folderName != parent->gameObject()->name) return;
  auto* driver = root->GetComponentInChildren<AIDriverController>();
  if (!driver) return;
  int i = driver->currentWaypoint;
  if (i < 0 || i >= static_cast<int>(driver->waypoints.size())) return;
  if (driver->waypoints[static_cast<size_t>(i)]->gameObject()->name != gameObject()->name) return;
  driver->NextWaypoint();
}

void SwitchOAMode::OnTriggerEnter(Collider& other) {
  GameObject* root = VehicleOf(other);
  if (root->tag != tagName) return;
  if (auto* driver = root->GetComponentInChildren<AIDriverController>()) driver->SwitchOaMode(switchUseOaTo);
}

}  // namespace game
