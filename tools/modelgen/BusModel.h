#pragma once
// One catalogue bus as a model: a school bus with its bonnet, a city shuttle, a double-decker or a
// high-floor coach, in the catalogue's livery, with the named parts the game drives and lights:
//   Chassis                        the body (it leans), and under it
//     Glass, Dashboard, StopArm    windows, the cab's dashboard, the school bus's stop arm
//     HeadLampL/R, IndicatorL/R, RearLampL/R   lamps, each with its own glass
//     SignFront, SignRear          where the lettering goes (school buses)
//     Wiper                        the blade's pivot
//   SteeringWheel                  in the cab
//   WheelModelFL/FR/RL/RR, WheelModelExtra<i>L/R   wheels where they stand at rest
#include "engine/render/Model.h"
#include "game/vehicle/BusCatalogue.h"

namespace modelgen {

engine::Model BuildBusModel(const game::BusSpec& spec, const std::string& name);

}  // namespace modelgen
