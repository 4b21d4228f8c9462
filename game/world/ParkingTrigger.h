#pragma once
// The two volumes of each bus bay. The bus counts as standing in a bay only while it is inside both.
//   "Trigger1" (ParkingTrigger) and "Trigger2" (ParkingTrigger2) set `stopped`: the pick-up bay;
//   "Trigger3" (ParkingTrigger) and "Trigger4" (ParkingTrigger2) set `stopped2`: the drop-off bay.
// A flag is a plain boolean: the first "Player" collider to leave clears it.
#include "engine/core/Behaviour.h"
#include "engine/physics/Collider.h"

namespace game {

class ParkingTrigger : public engine::Behaviour {
  BUSGAME_COMPONENT(ParkingTrigger)
 public:
  bool stopped = false;
  bool stopped2 = false;

  void OnTriggerEnter(engine::Collider& other) override { Mark(other, true); }
  void OnTriggerExit(engine::Collider& other) override { Mark(other, false); }

 protected:
  virtual const char* PickUpName() const { return "Trigger1"; }
  virtual const char* DropOffName() const { return "Trigger3"; }

 private:
  void Mark(engine::Collider& other, bool inside) {
    if (!other.CompareTag("Player")) return;
    if (name() == PickUpName()) stopped = inside;
    if (name() == DropOffName()) stopped2 = inside;
  }
};

class ParkingTrigger2 : public ParkingTrigger {
  BUSGAME_COMPONENT(ParkingTrigger2)

 protected:
  const char* PickUpName() const override { return "Trigger2"; }
  const char* DropOffName() const override { return "Trigger4"; }
};

}  // namespace game
