#pragma once
// A drivable bus of the catalogue: the physical body of BuildBusBody with CarControllerV22 wired to
// its wheels, models and lamps, its sounds and its wheel smoke, tuned from the bus's catalogue entry.
#include "engine/core/Transform.h"
#include "game/vehicle/BusBody.h"

namespace game {

class CarControllerV22;

// Null for an index outside the catalogue. `parts` receives the pieces of the body.
CarControllerV22* BuildPlayerBus(int index, engine::Transform* parent, BusParts* parts = nullptr);

// Smoke under a wheel that thickens with the wheel's slip (the template the controller copies).
engine::GameObject* BuildWheelSlipTemplate(engine::Transform* parent);

}  // namespace game
