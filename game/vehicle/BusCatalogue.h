#pragma once
// The ten buses of the shop and the levels, read once from assets/buses/buses.json. Index i is the
// bus of "SelectBus" i and of "BusStatus" i + 1. Everything that makes a bus look and drive the way
// it does is here; the level builder and the menus' display models both read it.
#include <string>
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/core/Mathf.h"
#include "engine/physics/WheelCollider.h"

namespace game {

struct BusSpec {
  std::string name;
  std::string style;  // "school", "city" or "coach": the shape of the body model
  int price = 0;      // coins; the first bus is owned from the start

  // Body, metres; the model's origin is on the ground under the middle of the bus, +Z forward.
  float length = 10.f, width = 2.45f, height = 2.9f;
  int decks = 1;  // 2: a double-decker, two rows of windows one above the other
  engine::Color colour{1.f, 0.76f, 0.05f};
  engine::Color trim{0.05f, 0.05f, 0.05f};  // stripes, bumpers' neighbours, lettering
  engine::Color roof{1.f, 0.8f, 0.15f};

  float mass = 9000.f;                      // kg
  engine::Vector3 centreOfMass{0.f, 0.55f, 0.f};
  int drive = 1;                            // CarControllerV22::WheelType: 0 FWD, 1 RWD

  // Wheels: the four main ones at (±track/2, mountHeight, frontAxle / rearAxle); the extra ones
  // (long buses) at the same track on each of extraRearAxles.
  float track = 2.1f, frontAxle = 3.f, rearAxle = -2.5f;
  std::vector<float> extraRearAxles;
  float radiusFront = 0.5f, radiusRear = 0.5f, mountHeight = 0.65f, wheelMass = 60.f;
  float suspensionDistance = 0.3f, spring = 80000.f, damper = 9600.f, targetPosition = 0.5f;
  engine::WheelFrictionCurve forwardFriction, sidewaysFriction;
  float antiRoll = 27000.f;                 // per axle, N at full travel difference
  // A heavy vehicle's losses and reverse gear (see WheelCollider): rolling resistance of the tyres,
  // driveline drag per wheel (N·m per rad/s), and the reverse gear's top speed (speed value).
  float rollingResistance = 0.012f;
  float wheelDamping = 0.25f;
  float reverseSpeed = 0.f;  // 0: unlimited

  // Drivetrain.
  float engineTorque = 5000.f;  // N·m per driven wheel at torque factor 1
  float brake = 1500.f;         // brake torque base
  float maxSpeed = 110.f;       // speed value (3 × m/s)
  float steerAngle = 22.f;      // degrees
  engine::AnimationCurve torqueCurve;  // speed value -> torque factor; its keys are the gears

  // Ratings for the bus page, 0..1, from the figures above (see BusCatalogue.cpp).
  float speedRating = 0.f;
  float accelerationRating = 0.f;
  float gripRating = 0.f;
};

// Loaded on first use; an unreadable or broken file logs one line and gives an empty list.
const std::vector<BusSpec>& BusCatalogue();
// Parses a catalogue document (the same format as buses.json); false and a reason on error.
bool ParseBusCatalogue(const std::string& jsonText, std::vector<BusSpec>& out, std::string& error);

}  // namespace game
