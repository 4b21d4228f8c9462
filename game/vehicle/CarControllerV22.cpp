/*
 * Drives the player's bus, from finger, key, gamepad or tilt to wheel torque, brakes and steering
 * angle, and also runs its passenger stops, lamps, sounds and dashboard. Start finds the scene
 * objects and records the tyre and steering baselines that later steps ease back to. Update turns
 * input into motorInput, steerInput and andHandBrake, and FixedUpdate turns those into forces on
 * the wheel colliders. PlayerPrefs carries the shared switches, such as pause, steering mode,
 * drive direction and indicators. The stop triggers and the level's characters decide whether the
 * run ends in "LevelComplete" or "LevelFailed".
 */
#include "game/vehicle/CarControllerV22.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Input.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Light.h"
#include "engine/ui/GUI.h"
#include "engine/ui/ScreenElements.h"
#include "game/core/InGameManager.h"
#include "game/ui/levelfailNew.h"
#include "game/ui/older/LevelFailed.h"
#include "game/world/ParkingTrigger.h"
#include "game/world/Sounds.h"

namespace game {

using engine::Input;
using engine::PlayerPrefs;
using engine::Time;
using engine::Vector2;
using engine::Vector3;
namespace Mathf = engine::Mathf;

namespace {

// Null counts as inactive, so `!Active(freeRide)` also holds when no free-ride object is set, and
// the passenger stops then run.
bool Active(const engine::GameObject* g) { return g && g->activeInHierarchy(); }
bool Active(const engine::Component* c) { return c && c->gameObject()->activeInHierarchy(); }

// A light on the object itself wins over one on a child. Callers must allow for null, since a lamp
// object may carry no light.
engine::Light* LightOf(engine::GameObject* g) {
  if (!g) return nullptr;
  if (auto* l = g->GetComponent<engine::Light>()) return l;
  return g->GetComponentInChildren<engine::Light>(true);
}

// A control that is not set is never hit, so the touch code needs no separate null test before it
// uses the element.
bool On(const engine::ScreenPicture* element, Vector2 p) {
  return element && element->ScreenRect().Contains(p);
}

bool Ended(const engine::Touch& t) { return t.phase == engine::TouchPhase::Ended; }

// Unsigned angle in degrees between two 2D directions.
float Angle2(Vector2 a, Vector2 b) {
  float denom = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
  // A direction of zero length has no angle; returning 0 avoids a division by zero. The clamp
  // below is needed because rounding can push the quotient just past 1, where acos gives NaN.
  if (denom < 1e-15f) return 0.f;
  return std::acos(Mathf::Clamp(glm::dot(a, b) / denom, -1.f, 1.f)) * Mathf::Rad2Deg;
}

// The drop-off walk of each level: which pair walks, when it walks sideways, its forward step,
// which rotation reset follows and after how long.
enum class YawTest { Lt3Gt300, Gt100, Lt100Gt300, Lt5Gt300, Gt270 };
// One level's drop-off. The pair walks sideways while the yaw test passes and by `step` along z
// while it does not; `op` is the number that ends the name of the operation queued after `delay`
// seconds.
struct DropRow {
  int pair;  // 1: dropChar1+2, 3: dropChar3+4, 5: dropChar5+1
  YawTest test;
  float step;
  int op;  // 1..3: DropCharRotation_1..3
  float delay;
};
// Row k belongs to Levels[k], hence the limit of 30 in FindStops and WalkAnimation. The third row,
// for example, walks dropChar5 and dropChar1 sideways while the yaw is above 100 and otherwise
// 0.0225 forward per call, and queues DropCharRotation_3 after 1.2 seconds. A new level needs a
// new row and a higher limit in both loops.
constexpr DropRow kDropRows[30] = {
    {1, YawTest::Lt3Gt300, 0.0375f, 1, 1.3f},   {3, YawTest::Lt3Gt300, 0.0375f, 2, 1.5f},
    {5, YawTest::Gt100, 0.0225f, 3, 1.2f},      {1, YawTest::Lt100Gt300, 0.0375f, 1, 1.2f},
    {3, YawTest::Lt3Gt300, 0.0375f, 2, 1.5f},   {5, YawTest::Lt3Gt300, 0.0375f, 3, 1.3f},
    {1, YawTest::Lt3Gt300, 0.0375f, 1, 1.5f},   {3, YawTest::Gt100, 0.0375f, 2, 1.3f},
    {5, YawTest::Gt100, 0.0375f, 3, 1.5f},      {1, YawTest::Lt3Gt300, 0.0375f, 1, 1.3f},
    {3, YawTest::Lt100Gt300, 0.0375f, 2, 1.5f}, {5, YawTest::Lt100Gt300, 0.0375f, 3, 1.5f},
    {1, YawTest::Lt100Gt300, 0.0375f, 1, 1.5f}, {3, YawTest::Gt100, 0.0375f, 2, 1.5f},
    {5, YawTest::Lt5Gt300, 0.0375f, 3, 1.5f},   {1, YawTest::Lt5Gt300, 0.0375f, 1, 1.5f},
    {3, YawTest::Gt100, 0.0375f, 2, 1.5f},      {5, YawTest::Lt5Gt300, 0.0375f, 3, 1.5f},
    {1, YawTest::Gt100, 0.0375f, 1, 1.5f},      {3, YawTest::Lt5Gt300, 0.0375f, 2, 1.5f},
    {5, YawTest::Lt5Gt300, 0.075f, 3, 1.5f},    {1, YawTest::Lt5Gt300, 0.0375f, 1, 1.5f},
    {3, YawTest::Gt100, 0.0375f, 2, 1.5f},      {5, YawTest::Gt270, 0.075f, 3, 1.5f},
    {1, YawTest::Lt5Gt300, 0.075f, 1, 1.5f},    {3, YawTest::Lt5Gt300, 0.075f, 2, 1.5f},
    {5, YawTest::Gt100, 0.075f, 3, 1.5f},       {1, YawTest::Gt100, 0.075f, 1, 1.5f},
    {3, YawTest::Lt5Gt300, 0.075f, 2, 1.5f},    {5, YawTest::Lt5Gt300, 0.075f, 3, 1.5f},
};

// The angle wraps at 360, so "near zero" takes two comparisons: for Lt3Gt300 a yaw of 2 or 359
// passes and 90 fails.
bool Passes(YawTest t, float yaw) {
  switch (t) {
    case YawTest::Lt3Gt300: return yaw < 3.f || yaw > 300.f;
    case YawTest::Gt100: return yaw > 100.f;
    case YawTest::Lt100Gt300: return yaw < 100.f || yaw > 300.f;
    case YawTest::Lt5Gt300: return yaw < 5.f || yaw > 300.f;
    case YawTest::Gt270: return yaw > 270.f;
  }
  return false;
}

// A named object anywhere under `t`, hidden ones included (the drop-off characters wait hidden).
engine::GameObject* FindUnder(engine::Transform* t, const std::string& name) {
  if (!t) return nullptr;
  // Depth first: a child is compared before its own descendants, and those before the next
  // sibling. The first match wins, and `t` itself is not compared.
  for (engine::Transform* c : t->children()) {
    if (c->gameObject()->name == name) return c->gameObject();
    if (engine::GameObject* g = FindUnder(c, name)) return g;
  }
  return nullptr;
}

// The shift is in the parent's axes and is applied once per call without scaling by time, so
// walkers moved from Update cover more ground at a higher frame rate.
void MoveLocal(engine::GameObject* g, Vector3 d) {
  if (g) g->transform()->set_localPosition(g->transform()->localPosition() + d);
}

}  // namespace

// The Invoke calls in this class use some of these same strings: "IsHitTrue", "ActivateBus",
// "LevelComplete" and "DropCharRotation_" plus a number. Renaming an operation means changing both
// places.
void CarControllerV22::RegisterOperations(engine::OperationTable<CarControllerV22>& t) {
  t.Add("GearInit", &CarControllerV22::GearInit);
  t.Add("WheelTypeInit", &CarControllerV22::WheelTypeInit);
  t.Add("ShiftGears", &CarControllerV22::ShiftGears);
  t.Add("Differantial", &CarControllerV22::Differantial);
  t.Add("Engine", &CarControllerV22::Engine);
  t.Add("Chassis", &CarControllerV22::Chassis);
  t.Add("SteeringWheelInit", &CarControllerV22::SteeringWheelInit);
  t.Add("SteeringTrue", &CarControllerV22::SteeringTrue);
  t.Add("TouchScreenControlling", &CarControllerV22::TouchScreenControlling);
  t.Add("MobileSteeringInputs", &CarControllerV22::MobileSteeringInputs);
  t.Add("SteeringWheelControlling", &CarControllerV22::SteeringWheelControlling);
  t.Add("SetWheelFrictions", &CarControllerV22::SetWheelFrictions);
  t.Add("SmokeInit", &CarControllerV22::SmokeInit);
  t.Add("Braking", &CarControllerV22::Braking);
  t.Add("SkidAudio", &CarControllerV22::SkidAudio);
  t.Add("WheelAlign", &CarControllerV22::WheelAlign);
  t.Add("SoundsInitialize", &CarControllerV22::SoundsInitialize);
  t.Add("Lights", &CarControllerV22::Lights);
  t.Add("IsHitTrue", &CarControllerV22::IsHitTrue);
  t.Add("WalkAnimation_1", &CarControllerV22::WalkAnimation_1);
  t.Add("WalkAnimation", &CarControllerV22::WalkAnimation);
  t.Add("DropCharRotation_1", &CarControllerV22::DropCharRotation_1);
  t.Add("DropCharRotation_2", &CarControllerV22::DropCharRotation_2);
  t.Add("DropCharRotation_3", &CarControllerV22::DropCharRotation_3);
  t.Add("ActivateBus", &CarControllerV22::ActivateBus);
  t.Add("LevelComplete", &CarControllerV22::LevelComplete);
}

engine::Rigidbody* CarControllerV22::body() const { return GetComponent<engine::Rigidbody>(); }
// Null until SoundsInitialize has made the sound object, so callers test the result. The same goes
// for the skid and crash sources.
engine::AudioSource* CarControllerV22::engineSource() const {
  return engineAudio ? engineAudio->GetComponent<engine::AudioSource>() : nullptr;
}
engine::AudioSource* CarControllerV22::skidSource() const {
  return skidAudio ? skidAudio->GetComponent<engine::AudioSource>() : nullptr;
}
engine::AudioSource* CarControllerV22::crashSource() const {
  return crashAudio ? crashAudio->GetComponent<engine::AudioSource>() : nullptr;
}

// Both triggers of the bay must report the bus as stopped; one alone is not enough, and a missing
// trigger means the bus is not in the bay. The drop-off bay reads the separate stopped2 flags.
bool CarControllerV22::InPickUpBay() const { return pr && pr2 && pr->stopped && pr2->stopped; }
bool CarControllerV22::InDropOffBay() const { return pr3 && pr4 && pr3->stopped2 && pr4->stopped2; }

// ============================================================================ start-up

void CarControllerV22::Start() {
  // Gives 0 or 1, the upper bound being excluded. PassengerStops uses it to choose between two
  // failure texts.
  randomNumber = engine::Random::Range(0, 2);
  if (!Active(freeRide)) FindStops();
  SetWheelFrictions();
  SoundsInitialize();
  WheelTypeInit();
  GearInit();
  SteeringWheelInit();
  if (WheelSlipTemplate) SmokeInit();
  // This is the physics step of the whole game, not just of the bus: about 33 steps a second.
  // Other components that count time in FixedUpdate run at this step too.
  Time::fixedDeltaTime = 0.03f;
  if (auto* rb = body()) {
    if (COM) rb->set_centerOfMass(COM->localPosition() * transform()->localScale());
    rb->maxAngularVelocity = 5.f;
  }
  // On a screen 1280 wide this is 440, which puts the demo panel's box at x = 1280 - 410 - 440 =
  // 430, near the middle.
  guiWidth = static_cast<float>(engine::Screen::width / 2 - 200);
  // OnGUI moves the brake pedal onto the left arrow's place for tilt steering and needs this
  // position to put it back.
  if (brakePedal) defBrakePedalPosition = brakePedal->transform()->position();
  TextureResizer(gasPedal, 80, 204);
  TextureResizer(brakePedal, 100, 148);
  TextureResizer(leftArrow, 100, 100);
  TextureResizer(rightArrow, 100, 100);
  mobileController = true;
}

// Looks the stops up by fixed object names and the pick-up characters by tag, so renaming them in
// a scene breaks the link without an error: the pointers stay null and the bay tests stay false.
void CarControllerV22::FindStops() {
  // The typed null pointer is only a tag from which the lambda deduces the component type; it is
  // never dereferenced.
  auto component = [](const char* name, auto* typeTag) -> decltype(typeTag) {
    engine::GameObject* g = engine::GameObject::Find(name);
    return g ? g->GetComponent<std::remove_pointer_t<decltype(typeTag)>>() : nullptr;
  };
  pr = component("Trigger1", static_cast<ParkingTrigger*>(nullptr));
  pr2 = component("Trigger2", static_cast<ParkingTrigger2*>(nullptr));
  pr3 = component("Trigger3", static_cast<ParkingTrigger*>(nullptr));
  pr4 = component("Trigger4", static_cast<ParkingTrigger2*>(nullptr));
  // Drop-off characters the scene left unset: those of the active level, by name.
  engine::GameObject** drops[5] = {&dropChar1, &dropChar2, &dropChar3, &dropChar4, &dropChar5};
  // Takes the first active level and stops. Drop-off characters already set in the scene are kept;
  // just the empty slots are filled.
  for (size_t i = 0; i < Levels.size() && i < 30; ++i) {
    if (!Active(Levels[i])) continue;
    for (int d = 0; d < 5; ++d)
      if (!*drops[d]) *drops[d] = FindUnder(Levels[i]->transform(), "dropChar" + std::to_string(d + 1));
    break;
  }
  engine::GameObject** chars[4] = {&pickUpChar1, &pickUpChar2, &pickUpChar3, &pickUpChar4};
  engine::Animator** anims[4] = {&pickUpCharAnim1, &pickUpCharAnim2, &pickUpCharAnim3, &pickUpCharAnim4};
  // Unlike the drop-off characters, these are overwritten even when the scene has set them. The
  // animator may sit on the character or on a child, so both are tried.
  for (int i = 0; i < 4; ++i) {
    *chars[i] = engine::GameObject::FindWithTag("char" + std::to_string(i + 1));
    *anims[i] = nullptr;
    if (*chars[i]) {
      *anims[i] = (*chars[i])->GetComponent<engine::Animator>();
      if (!*anims[i]) *anims[i] = (*chars[i])->GetComponentInChildren<engine::Animator>(true);
    }
  }
}

// Sets exactly one flag for FWD or RWD; another value leaves both as they were. Engine drives an
// axle for each flag that is set.
void CarControllerV22::WheelTypeInit() {
  if (_wheelTypeChoise == FWD) {
    fwd = true;
    rwd = false;
  } else if (_wheelTypeChoise == RWD) {
    fwd = false;
    rwd = true;
  }
}

// Copies the value of each curve key into a table indexed by gear. Engine reads it with at(),
// which throws past the end, so run this again whenever keys are added to the curve.
void CarControllerV22::GearInit() {
  GearRatio.assign(static_cast<size_t>(EngineTorqueCurve.length()), 0.f);
  for (int i = 0; i < EngineTorqueCurve.length(); ++i) GearRatio[static_cast<size_t>(i)] = EngineTorqueCurve[i].value;
}

// Width and height are given for a reference screen of buildTextureWidth by buildTextureHeight and
// are scaled to the design screen. With a reference 640 wide and a design 1280 wide, 80 becomes
// 160.
void CarControllerV22::TextureResizer(engine::ScreenPicture* element, float width, float height) {
  if (!element) return;
  // Kept as a design size, so the control keeps the rule when the screen changes shape.
  engine::DesignLayout::Apply(*element, width * engine::DesignLayout::kWidth / buildTextureWidth,
                              height * engine::DesignLayout::kHeight / buildTextureHeight);
}

// ============================================================================ per frame

void CarControllerV22::Update() {
  // Comes first because it picks the steering mode that the input methods below read.
  SteeringTrue();
  MusicVolume();
  // Has to run before Lights, which blinks only when exactly one of the three indicator switches
  // is on.
  IndicatorExclusivity();
  // The sideways step per call for the drop-off walk in WalkAnimation; it depends on which sky the
  // level uses.
  newPosition = (PlayerPrefs::GetInt("SkyBox") == 0 || PlayerPrefs::GetInt("SkyBox") == 1) ? 0.27f : 0.22f;
  // The steering angle is written further down, in MobileSteeringInputs, so the wheel models show
  // the angle of the frame before.
  WheelAlign();
  if (!Active(freeRide)) PassengerStops();
  if (canControl) {
    Lights();
    TouchScreenControlling();
    // Runs after the touches and keys have updated steerInput. The on-screen wheel is moved after
    // it, so a drag reaches the road wheels one frame later.
    MobileSteeringInputs();
    if (steeringWheelControl) SteeringWheelControlling();
  }
  if (chassis) Chassis();
}

// The order matters: Differantial must set the left and right ratios before Engine uses them.
// ShiftGears works with the Speed that Engine stored in the previous step.
void CarControllerV22::FixedUpdate() {
  ShiftGears();
  SkidAudio();
  Braking();
  Differantial();
  if (canControl) {
    Engine();
  } else {
    for (engine::WheelCollider* w : {Wheel_FL, Wheel_FR, Wheel_RL, Wheel_RR}) {
      if (!w) continue;
      // Colliders keep their last torque, so without control the drive has to be cleared here. The
      // brake value replaces what Braking set a moment ago: with Brake at 1500 it is 125.
      w->motorTorque = 0.f;
      w->brakeTorque = Brake / 12.f;
    }
  }
}

// ============================================================================ drivetrain

void CarControllerV22::ShiftGears() {
  // Picks the last key whose torque factor is above the present one. With keys of 1, 0.7 and 0.4
  // and a present factor of 0.5, keys 0 and 1 qualify and the gear is 1. If none qualifies the
  // gear stays as it was, so at standstill on the top of a falling curve it does not change.
  float c = EngineTorqueCurve.Evaluate(Speed);
  for (int i = 0; i < EngineTorqueCurve.length(); ++i)
    if (c < EngineTorqueCurve[i].value) CurrentGear = i;
}

// Works out what share of the throttle the left and right driven wheels get. The speeds always
// come from the rear axle, even when the front axle is the driven one.
void CarControllerV22::Differantial() {
  if (!useDifferantial || !Wheel_RL || !Wheel_RR) {
    differantialRatioRight = 1.f;
    differantialRatioLeft = 1.f;
    return;
  }
  float r = Wheel_RR->rpm(), l = Wheel_RL->rpm(), sum = r + l;
  // Worked through with 120 rpm right and 100 left: the difference is 20 and the sum 220. Right
  // gets 245 / 220, cut to 1, and left gets 205 / 220 = 0.93, so the slower wheel gets the smaller
  // share.
  differantialDifference = Mathf::Clamp(std::fabs(r) - std::fabs(l), -100.f, 100.f);
  // Both wheels at rest: the factor is infinite and clamps to 1.
  float right = sum == 0.f ? 1.f : (differantialDifference + sum + 5.f) / sum;
  float left = sum == 0.f ? 1.f : (sum + 5.f - differantialDifference) / sum;
  differantialRatioRight = Mathf::Lerp(0.f, 1.f, right);
  differantialRatioLeft = Mathf::Lerp(0.f, 1.f, left);
}

// One physics step of the drivetrain. The numbered stages depend on each other: Speed from stage 2
// feeds drag, steering lock, sound and torque, and `reversing` from stage 8 decides the branch in
// stages 9 to 11. Without a rigid body nothing is changed.
void CarControllerV22::Engine() {
  const float dt = Time::fixedDeltaTime;
  engine::Rigidbody* rb = body();
  if (!rb) return;
  const int keys = EngineTorqueCurve.length();

  // 1. Gear factor.
  if (keys >= 2) {
    int g = Mathf::Clamp(CurrentGear, 0, keys - 1);
    float t = EngineTorqueCurve[g].time;
    if (CurrentGear == keys - 2) t /= gearShiftRate;
    // A gear whose key lies at a higher speed turns the engine more slowly: a key at 40 with
    // maxSpeed 110 gives 1 - 40 / 330 = 0.88.
    gearTimeMultiplier = 1.f - t / (3.f * maxSpeed);
  } else {
    gearTimeMultiplier = 1.f;
    engine::Log::Write("You DID NOT CREATE any engine torque curve keys!, Please create 1 key at least...");
  }

  // 2. Speed.
  Vector3 vel = rb->velocity();
  // The code's speed unit is three times metres per second, so 20 m/s reads 60. The limits
  // compared with Speed below are in this unit. The full velocity counts, so falling or sliding
  // raises it too.
  Speed = 3.f * glm::length(vel);

  // 3. Yaw assistance.
  rb->AddRelativeTorque(engine::Vec::up * (motorInput * steerInput * stabilizerAssistance * 10.f));

  // 4. Longitudinal acceleration.
  float v = transform()->InverseTransformDirection(vel).z;
  // Change of forward speed in the bus's own axes. lastVelocity has to be updated after this line,
  // or the difference would be zero.
  acceleration = (v - lastVelocity) / dt;
  lastVelocity = v;

  // 5. Drag: light while pulling away, a hard hold inside a bay.
  if (!Active(freeRide)) {
    // Outside free ride there are three cases. Below 100 with no trigger holding, drag follows
    // acceleration: 3 m/s² gives 0.1 and slowing down gives 0. With both triggers of a bay holding
    // it is 500, which pins the bus while passengers walk. Otherwise, for example with one trigger
    // of a pair, it is 0.04.
    bool any = (pr && pr->stopped) || (pr2 && pr2->stopped) || (pr3 && pr3->stopped2) || (pr4 && pr4->stopped2);
    if (Speed < 100.f && !any)
      rb->drag = Mathf::Clamp01(acceleration / 30.f);
    else if (InPickUpBay() || InDropOffBay())
      rb->drag = 500.f;
    else
      rb->drag = 0.04f;
  } else if (Speed < 100.f) {
    rb->drag = Mathf::Clamp01(acceleration / 30.f);
  }

  // 6. Steering lock by speed.
  float target = defSteerAngle;
  if (Speed > HighSpeedSteerAngleAtSpeed)
    target = HighSpeedSteerAngle;
  else if (Speed < LowestSpeedSteerAngleAtSpeed)
    target = defSteerAngle * 1.5f;
  // Closes 15% of the gap per step at 0.03 seconds, so the steering does not jump when Speed
  // crosses a limit.
  SteerAngle = Mathf::Lerp(SteerAngle, target, 5.f * dt);

  // 7. RPM.
  float fr = Wheel_FR ? Wheel_FR->rpm() : 0.f, fl = Wheel_FL ? Wheel_FL->rpm() : 0.f;
  // Averages the two front wheels. At full forward throttle both count; on reverse throttle the
  // clamp removes the right one and half the left one's figure remains. With 100 rpm on both, full
  // throttle and a gearShiftRate of 10 the result is 1000, before the gear's ratio.
  float s = std::fabs(gearShiftRate * (fr * Mathf::Clamp01(motorInput) + fl * motorInput)) * 0.5f;
  if (keys >= 2) s *= GearRatio.at(static_cast<size_t>(Mathf::Clamp(CurrentGear, 0, keys - 1)));
  EngineRPM = MinEngineRPM + s * gearTimeMultiplier;

  // 8. Reversing.
  reversing = motorInput < 0.f && fl < 50.f;

  // 9. Engine sound.
  if (engine::AudioSource* src = engineSource()) {
    // The engine never aims below a quarter volume, which serves as the idle sound. Volume and
    // pitch are both eased, so a sudden pedal change does not click.
    src->volume = Mathf::Lerp(src->volume, Mathf::Clamp(motorInput, 0.25f, 1.f), 5.f * dt);
    float pitch;
    if (Speed < 40.f && !reversing && canBurnout)
      pitch = Mathf::Clamp(motorInput, 1.f, 2.f);
    else if (Speed > 5.f)
      pitch = Mathf::Lerp(1.f, 2.f, (EngineRPM - MinEngineRPM / 1.5f) / (MinEngineRPM + MaxEngineRPM));
    else
      pitch = Mathf::Clamp(2.f * motorInput, 1.f, 2.f);
    src->pitch = Mathf::Lerp(src->pitch, pitch, 5.f * dt);
  }

  // 10, 11. Drive torque: forward follows the curve and the split, reverse is plain throttle.
  float factor = EngineTorqueCurve.Evaluate(Speed);
  // Sets both wheels of one axle, or neither if one is missing. Forward example: torque 5000,
  // throttle 0.5, ratio 0.93 and curve factor 0.8 give 5000 × 0.465 × 0.8 = 1860. The reverse test
  // comes last and overrides the maxSpeed cut, so reversing has its own limit of 100.
  auto drive = [&](engine::WheelCollider* left, engine::WheelCollider* right) {
    if (!left || !right) return;
    if (Speed > maxSpeed) {
      left->motorTorque = 0.f;
      right->motorTorque = 0.f;
    } else if (!reversing) {
      left->motorTorque = EngineTorque * Mathf::Clamp01(motorInput * differantialRatioLeft) * factor;
      right->motorTorque = EngineTorque * Mathf::Clamp01(motorInput * differantialRatioRight) * factor;
    }
    if (reversing) {
      float t = Speed < 100.f ? motorInput * EngineTorque : 0.f;
      left->motorTorque = t;
      right->motorTorque = t;
    }
  };
  if (rwd) drive(Wheel_RL, Wheel_RR);
  if (fwd) drive(Wheel_FL, Wheel_FR);
}

// Leans just the visible body; the rigid body and the colliders are not moved. Pitch follows the x
// part of the angular velocity and roll follows the turning rate about y. The limits of 3 and 5
// degrees keep a collision from tipping the body out of its wheels.
void CarControllerV22::Chassis() {
  engine::Rigidbody* rb = body();
  if (!rb || !chassis) return;
  const float dt = Time::deltaTime;
  Vector3 w = rb->angularVelocity();
  verticalLean = Mathf::Clamp(Mathf::Lerp(verticalLean, w.x * chassisVerticalLean, 5.f * dt), -3.f, 3.f);
  horizontalLean = Mathf::Clamp(Mathf::Lerp(horizontalLean, w.y * chassisHorizontalLean, 3.f * dt), -5.f, 5.f);
  engine::Transform* ct = chassis->transform();
  ct->set_localEulerAngles({verticalLean, ct->localEulerAngles().y, horizontalLean});
}

// ============================================================================ driver input

void CarControllerV22::SteeringWheelInit() {
  // OnGUI compares these with the current screen size and runs this method again when they differ.
  steeringWheelScreenW = engine::Screen::width;
  steeringWheelScreenH = engine::Screen::height;
  const float W = static_cast<float>(engine::Screen::width), H = static_cast<float>(engine::Screen::height);
  // Sized by the screen's width, but never by more width than the design screen's shape gives the
  // height: on a wide screen the wheel would otherwise climb over the indicator buttons.
  const float fitW = std::min(W, H * engine::DesignLayout::kWidth / engine::DesignLayout::kHeight);
  // 0.00390625 is 1/256, so a gui scale of 256 gives a wheel 22% of the fitted width wide: 284
  // pixels on 1280 × 800. A 1600 × 800 screen gives the same size, because its height limits the
  // fitted width to 1280.
  float s = steeringWheelGuiScale * 0.00390625f * (fitW * 0.6f / 2.7f);
  _steeringWheelGuiScale = s;
  steeringWheelIsTouching = false;
  // The rectangle is measured from the top of the screen, for drawing. The centre below it is
  // measured from the bottom, as touch positions are, so it can be subtracted from them directly.
  steeringWheelTextureRect = {steeringWheelXOffset + s / W, H - s - steeringWheelYOffset, s, s};
  steeringWheelWheelCenter = {steeringWheelTextureRect.x + steeringWheelTextureRect.width / 2.f,
                              H - steeringWheelTextureRect.y - steeringWheelTextureRect.height / 2.f};
  steeringWheelsteerAngle = 0.f;
}

// Runs each frame and sets the mode flags from the "Steering" setting: 0 is the on-screen wheel, 1
// the arrows, with both flags off, and 2 tilt. While paused, before the start or under the
// free-ride popup, wheel, tilt and dashboard are switched off.
void CarControllerV22::SteeringTrue() {
  if (PlayerPrefs::GetInt("Pause") != 0 || Active(freeRidePop) || PlayerPrefs::GetInt("Started") <= 0) {
    useAccelerometerForSteer = false;
    steeringWheelControl = false;
    dashBoard = false;
    return;
  }
  dashBoard = true;
  switch (PlayerPrefs::GetInt("Steering")) {
    case 0:
      useAccelerometerForSteer = false;
      steeringWheelControl = true;
      break;
    case 1:
      useAccelerometerForSteer = false;
      steeringWheelControl = false;
      break;
    case 2:
      useAccelerometerForSteer = true;
      steeringWheelControl = false;
      break;
    // An unknown setting keeps the mode that was last in force.
    default:
      break;
  }
}

// Turns the fingers on the screen into throttle, brake and arrow steering, then lets
// DesktopControls add keys and gamepad. Touches are handled one by one, so one finger can hold the
// gas while another steers.
void CarControllerV22::TouchScreenControlling() {
  const float dt = Time::deltaTime;
  const bool buttonMode = !useAccelerometerForSteer && !steeringWheelControl;

  // Springs the steering back after an arrow is let go, at 1.5 per second. Inside ±0.2 it snaps to
  // 0; from full lock that takes about (1 - 0.2) / 1.5 = 0.53 seconds. Without the snap the fixed
  // steps would swing back and forth around the middle.
  if (centerSteer && buttonMode) {
    if (steerInput * 10.f < -1.f) steerInput += 1.5f * dt;
    if (steerInput * 10.f > 1.f) steerInput -= 1.5f * dt;
    if (steerInput * 10.f > -2.f && steerInput * 10.f < 2.f) steerInput = 0.f;
  }

  // Eases the first two rear lamps toward the target by 5 × dt of the gap per call, so they glow
  // up while the pedal is held.
  auto rearLampsToward = [&](float target) {
    for (size_t i = 0; i < ReverseLights.size() && i < 2; ++i)
      if (engine::Light* l = LightOf(ReverseLights[i])) l->intensity = Mathf::Lerp(l->intensity, target, 5.f * dt);
  };

  for (const engine::Touch& t : Input::touches()) {
    const Vector2 p = t.position;
    // Gas pedal.
    if (!Ended(t) && On(gasPedal, p) && Active(gasPedal)) {
      // Approaches full throttle by 10 × dt of the remaining gap, about a sixth per frame at 60
      // frames a second. A nonzero "Drive" setting makes the same pedal pull toward -1, which is
      // reverse.
      motorInput = Mathf::Lerp(motorInput, PlayerPrefs::GetInt("Drive") != 0 ? -1.f : 1.f, 10.f * dt);
      gasPedal->texture = gasDown ? gasDown : gasPedal->texture;
      andHandBrake = false;
    } else if (Ended(t) && On(gasPedal, p)) {
      if (gasUp) gasPedal->texture = gasUp;
      motorInput = 0.f;
    }
    // Brake pedal.
    if (!Ended(t) && On(brakePedal, p) && Active(brakePedal)) {
      rearLampsToward(1.f);
      if (breakDown) brakePedal->texture = breakDown;
      // Braking reads this in the next physics step and applies the strong brake torque; the pedal
      // itself sets no torque here.
      andHandBrake = true;
    } else if (Ended(t) && On(brakePedal, p)) {
      rearLampsToward(0.f);
      if (breakUp) brakePedal->texture = breakUp;
      andHandBrake = false;
    }
    // Arrows.
    if (buttonMode) {
      if (On(leftArrow, p)) {
        if (!Ended(t)) {
          // Growth stops once the value has reached 1. The last step may go slightly past it, and
          // the clamp in MobileSteeringInputs removes the excess. centerSteer stays off while the
          // arrow is held, or the spring above would pull against the finger.
          if (std::fabs(steerInput) < 1.f) steerInput -= 1.5f * dt;
          centerSteer = false;
        } else {
          centerSteer = true;
        }
      }
      if (On(rightArrow, p)) {
        if (!Ended(t)) {
          if (std::fabs(steerInput) < 1.f) steerInput += 1.5f * dt;
          centerSteer = false;
        } else {
          centerSteer = true;
        }
      }
    }
    // Handbrake button.
    if (On(handBrakeGui, p)) andHandBrake = !Ended(t);
  }

  // Comes after the touches, so when keys and fingers are used together the keys have the last
  // word.
  DesktopControls(dt);
}

// The flags keyGas_, keyBrake_ and keySteer_ remember that a key made the press. Release code
// therefore runs once, when the key is let go; without them the idle keyboard would cancel a
// finger's press in each frame.
void CarControllerV22::DesktopControls(float dt) {
  // The keyboard and a gamepad press the same pedals and arrows as a finger, and only while those
  // controls are on screen (the session hides them in pause, tutorial and hints).
  const float vertical = Input::GetAxis("Vertical");
  const float gas = std::max(vertical > 0.f ? vertical : 0.f, Input::GetAxis("Throttle"));
  const bool brake = vertical < -0.1f || Input::GetAxis("Brake") > 0.1f;
  const float steer = Input::GetAxis("Horizontal");
  // A pedal that does not exist counts as usable, so keys work in a scene without on-screen
  // pedals. A pedal that exists but is hidden blocks its key.
  const bool gasUsable = !gasPedal || Active(gasPedal);
  const bool brakeUsable = !brakePedal || Active(brakePedal);

  if (gas > 0.05f && gasUsable) {
    // The target is scaled by the axis, so a half-pressed trigger settles at 0.5 instead of full
    // throttle.
    motorInput = Mathf::Lerp(motorInput, (PlayerPrefs::GetInt("Drive") != 0 ? -1.f : 1.f) * gas, 10.f * dt);
    if (gasPedal && gasDown) gasPedal->texture = gasDown;
    andHandBrake = false;
    keyGas_ = true;
  } else if (keyGas_) {
    keyGas_ = false;
    motorInput = 0.f;
    if (gasPedal && gasUp) gasPedal->texture = gasUp;
  }

  if (brake && brakeUsable) {
    for (size_t i = 0; i < ReverseLights.size() && i < 2; ++i)
      if (engine::Light* l = LightOf(ReverseLights[i])) l->intensity = Mathf::Lerp(l->intensity, 1.f, 5.f * dt);
    if (brakePedal && breakDown) brakePedal->texture = breakDown;
    andHandBrake = true;
    keyBrake_ = true;
  } else if (keyBrake_) {
    keyBrake_ = false;
    for (size_t i = 0; i < ReverseLights.size() && i < 2; ++i)
      if (engine::Light* l = LightOf(ReverseLights[i])) l->intensity = Mathf::Lerp(l->intensity, 0.f, 5.f * dt);
    if (brakePedal && breakUp) brakePedal->texture = breakUp;
    andHandBrake = false;
  }

  const bool steering = std::fabs(steer) > 0.05f;
  if (steeringWheelControl) {
    // Turns the on-screen wheel faster than it springs back, while no finger holds it.
    if (steering && !steeringWheelIsTouching) {
      // SteeringWheelControlling springs the wheel back by steeringWheelResetPosSpeed later in the
      // same frame. Adding that speed here cancels it and leaves 360 degrees a second at full
      // deflection. Right is negative on this wheel, hence the minus.
      steeringWheelsteerAngle -= steer * (steeringWheelResetPosSpeed + 360.f) * dt;
      steeringWheelsteerAngle = Mathf::Clamp(steeringWheelsteerAngle, -steeringWheelMaximumSteerAngle,
                                             steeringWheelMaximumSteerAngle);
    }
    keySteer_ = false;
  } else if (!useAccelerometerForSteer) {
    // Both arrows must be usable if they exist, so hiding either one stops key steering. On
    // release centerSteer hands the return to the spring in TouchScreenControlling.
    bool arrowsUsable = (!leftArrow || Active(leftArrow)) && (!rightArrow || Active(rightArrow));
    if (steering && arrowsUsable) {
      if (std::fabs(steerInput) < 1.f) steerInput += 1.5f * dt * steer;
      centerSteer = false;
      keySteer_ = true;
    } else if (keySteer_) {
      keySteer_ = false;
      centerSteer = true;
    }
  }
}

// Brings the three steering modes down to one angle in degrees, written to both front colliders.
// SteerAngle, which Engine varies with speed, is the largest lock; drift mode adds a share of the
// slip angle that WheelAlign keeps.
void CarControllerV22::MobileSteeringInputs() {
  const float A = SteerAngle;
  const float d = driftMode ? driftAngle / static_cast<float>(steeringAssistanceDivider) : 0.f;
  float angle;
  if (useAccelerometerForSteer) {
    float tilt = Input::acceleration().x;
    // On a desktop the steering keys stand in for tilting the device.
    float keys = Input::GetAxis("Horizontal");
    // Dividing by the multiplier cancels the multiplication on the next line, so a fully pressed
    // key gives steerInput 1 whatever the sensitivity. The floor guards against a multiplier of
    // zero.
    if (std::fabs(keys) > 0.05f) tilt = keys / std::max(gyroTiltMultiplier, 1e-3f);
    steerInput = tilt * gyroTiltMultiplier;
    angle = Mathf::Clamp(steerInput * A, -A, A) + d;
  } else if (steeringWheelControl) {
    // The wheel angle becomes a fraction of its maximum and changes sign: with a maximum of 180, a
    // wheel at -90 and a lock of 22, the road wheels go to +11 degrees, a right turn.
    float r = steeringWheelsteerAngle / steeringWheelMaximumSteerAngle;
    angle = -A * r + d;
  } else {
    angle = Mathf::Clamp(steerInput * A, -A, A) + d;
  }
  if (Wheel_FL) Wheel_FL->steerAngle = angle;
  if (Wheel_FR) Wheel_FR->steerAngle = angle;
}

// Lets one finger turn the on-screen wheel and springs it back when free. The wheel follows the
// change of the finger's angle around the hub, not the angle itself, so it can be gripped at any
// point.
void CarControllerV22::SteeringWheelControlling() {
  const float dt = Time::deltaTime;
  const float H = static_cast<float>(engine::Screen::height);
  const Vector2 C = steeringWheelWheelCenter, up{0.f, 1.f};
  if (steeringWheelIsTouching) {
    for (const engine::Touch& t : Input::touches()) {
      // Follows just the finger that took hold, so a second finger on a pedal does not turn the
      // wheel.
      if (t.fingerId != touchId) continue;
      touchPos = t.position;
      if (t.phase == engine::TouchPhase::Ended || t.phase == engine::TouchPhase::Canceled)
        steeringWheelIsTouching = false;
    }
    float a = Angle2(up, touchPos - C);
    // Within 20 pixels of the hub a tiny movement swings the angle widely, so it is ignored.
    // Angle2 has no sign, so the side of the hub decides: moving from 30 to 50 degrees on the
    // right half is clockwise and takes 20 off the wheel.
    if (glm::length(touchPos - C) > 20.f) {
      if (touchPos.x > C.x)
        steeringWheelsteerAngle -= (a - steeringWheelOldAngle);
      else
        steeringWheelsteerAngle += (a - steeringWheelOldAngle);
    }
    steeringWheelsteerAngle =
        Mathf::Clamp(steeringWheelsteerAngle, -steeringWheelMaximumSteerAngle, steeringWheelMaximumSteerAngle);
    // Stored even when the movement was ignored, so the wheel does not jump when the finger leaves
    // the hub zone.
    steeringWheelOldAngle = a;
  } else {
    for (const engine::Touch& t : Input::touches()) {
      // A grip starts only with a new touch inside the rectangle; a finger that slides onto the
      // wheel does not take it.
      if (t.phase != engine::TouchPhase::Began) continue;
      // The touch height is flipped because the rectangle counts from the top of the screen and
      // touches from the bottom.
      if (steeringWheelTextureRect.Contains({t.position.x, H - t.position.y})) {
        steeringWheelIsTouching = true;
        steeringWheelOldAngle = Angle2(up, t.position - C);
        touchId = t.fingerId;
        touchPos = t.position;
      }
    }
    if (!Mathf::Approximately(0.f, steeringWheelsteerAngle))
      steeringWheelsteerAngle = Mathf::MoveTowards(steeringWheelsteerAngle, 0.f, steeringWheelResetPosSpeed * dt);
  }
}

// Shows or hides the controls to suit the steering mode, then draws the wheel, the optional demo
// panel and the dashboard. Apart from drawing it also changes state: it moves the brake pedal and
// can lay the steering wheel out again after a change of screen size.
void CarControllerV22::OnGUI() {
  using engine::GUI;
  using engine::GUIStyle;
  const float W = static_cast<float>(engine::Screen::width), H = static_cast<float>(engine::Screen::height);
  GUIStyle label = GUIStyle::LabelStyle();
  label.fontSize = 12;
  GUIStyle box = GUIStyle::BoxStyle();
  box.fontSize = 12;
  engine::GUIMatrixScope saved;
  if (!canControl) return;

  auto show = [](engine::ScreenPicture* e, bool on) {
    if (e && e->gameObject()->activeSelf() != on) e->gameObject()->SetActive(on);
  };
  if (useAccelerometerForSteer) {
    show(leftArrow, false);
    show(rightArrow, false);
    show(handBrakeGui, true);
    // Tilt steering has no use for the arrows, so the brake pedal takes the place of the left one.
    if (brakePedal && leftArrow) brakePedal->transform()->set_position(leftArrow->transform()->position());
    steeringWheelControl = false;
  } else {
    show(leftArrow, true);
    show(rightArrow, true);
    show(handBrakeGui, true);
    if (brakePedal) brakePedal->transform()->set_position(defBrakePedalPosition);
  }
  show(gasPedal, true);
  show(brakePedal, true);
  show(handBrakeGui, true);

  // The wheel sits in the bottom-left corner of whatever shape the screen has now.
  if (!steeringWheelIsTouching &&
      (engine::Screen::width != steeringWheelScreenW || engine::Screen::height != steeringWheelScreenH))
    SteeringWheelInit();
  if (steeringWheelControl) {
    show(leftArrow, false);
    show(rightArrow, false);
    engine::GUIMatrixScope turn;
    // Right turns are negative in steeringWheelsteerAngle, so the sign is flipped for drawing, as
    // it is for the road wheels.
    engine::GUIUtility::RotateAroundPivot(-steeringWheelsteerAngle,
                                          steeringWheelTextureRect.center() + steeringWheelPivotPos);
    if (steeringWheelTexture) GUI::DrawTexture(steeringWheelTextureRect, steeringWheelTexture);
  }

  if (demoGUI) {
    // The panel reports the driven axle: the front wheels when `fwd` is set, otherwise the rear
    // ones.
    engine::WheelCollider* lw = fwd ? Wheel_FL : Wheel_RL;
    engine::WheelCollider* rw = fwd ? Wheel_FR : Wheel_RR;
    auto whole = [](float v) { return std::to_string(static_cast<long>(std::ceil(v))); };
    GUIStyle black = box;
    black.background = engine::Color::black();
    GUI::Box({W - 410.f - guiWidth, guiHeight + 10.f, 400.f, 220.f}, "", black);
    float x = W - 400.f - guiWidth;
    auto line = [&](float off, const std::string& text) { GUI::Label({x, guiHeight + off, 380.f, 20.f}, text, label); };
    line(10, "Engine RPM : " + whole(EngineRPM));
    line(30, "Speed : " + whole(Speed));
    if (lw && rw) {
      line(50, "Left Wheel RPM : " + whole(lw->rpm()));
      line(70, "Right Wheel RPM : " + whole(rw->rpm()));
      line(90, "Left Wheel Torque : " + whole(lw->motorTorque));
      line(110, "Right Wheel Torque : " + whole(rw->motorTorque));
      line(130, "Left Wheel Brake : " + whole(lw->brakeTorque));
      line(150, "Right Wheel Brake : " + whole(rw->brakeTorque));
    }
    if (Wheel_FL) line(170, "Steer Angle : " + whole(Wheel_FL->steerAngle));
    line(190, "Horizontal Tilt : " + std::to_string(Input::acceleration().x));
    line(210, "Vertical Tilt : " + std::to_string(Input::acceleration().y));
    GUIStyle blue = box, red = box;
    blue.background = {0, 0, 1, 1};
    red.background = {1, 0, 0, 1};
    // Bars grow upward from their base line: a negative height in this top-down space.
    auto bar = [&](float bx, float h, const GUIStyle& st) {
      // Just negative heights are drawn. A throttle of 0.4 gives the blue bar a height of -40, a
      // box from 125 to 165 below guiHeight; the red bar is then clamped to 0 and left out.
      // Reverse throttle swaps the two.
      if (h < 0.f) GUI::Box({bx, guiHeight + 165.f + h, 10.f, -h}, "", st);
    };
    bar(W - 30.f - guiWidth, Mathf::Clamp(motorInput * -100.f, -100.f, 0.f), blue);
    bar(W - 45.f - guiWidth, Mathf::Clamp(motorInput * 100.f, -100.f, 0.f), red);
    if (GUI::Button({W - 275.f, 200.f, 250.f, 50.f}, "Use Accelerometer \n For Steer"))
      useAccelerometerForSteer = !useAccelerometerForSteer;
    if (GUI::Button({W - 275.f, 275.f, 250.f, 50.f}, "Use Steering Wheel")) steeringWheelControl = !steeringWheelControl;
  }

  if (dashBoard) {
    // With a minimum of 1000 rpm and a maximum of 7000, idling at 1000 gives (1000 - 667) / 8000
    // of 180 degrees = 7.5, and 7000 gives 142.5.
    needleRotation =
        Mathf::Lerp(0.f, 180.f, (EngineRPM - MinEngineRPM / 1.5f) / (MinEngineRPM + MaxEngineRPM));
    // The speed dial's marks run to dialTopSpeed, a range the buses actually drive in.
    kMHneedleRotation = Mathf::Lerp(-18.f, 210.f, Speed / std::max(1.f, dialTopSpeed));
    // The rev needle is eased because the engine speed can jump between gears; the speed needle is
    // drawn from Speed directly.
    smoothedNeedleRotation = Mathf::Lerp(smoothedNeedleRotation, needleRotation, 2.f * Time::deltaTime);
    // With the dial picture set, the needles follow that picture. The code after this branch
    // places them by fractions of the screen instead.
    if (dashDial) {
      DrawDashboardOnDial();
      return;
    }
    {
      engine::GUIMatrixScope turn;
      // The pivot is the square's corner plus half its side, 0.05 of the width for a side of 0.1,
      // so the needle turns about its own middle.
      engine::GUIUtility::RotateAroundPivot(smoothedNeedleRotation, {W / 2.09f + 0.05f * W, H / 1.135f + 0.05f * W});
      if (speedOMeterNeedle) GUI::DrawTexture({W / 2.09f, H / 1.135f, 0.1f * W, 0.1f * W}, speedOMeterNeedle);
    }
    {
      engine::GUIMatrixScope turn;
      engine::GUIUtility::RotateAroundPivot(kMHneedleRotation, {W / 2.95f + 0.07f * W, H / 1.195f + 0.07f * W});
      if (kiloMeterNeedle) GUI::DrawTexture({W / 2.95f, H / 1.195f, 0.14f * W, 0.14f * W}, kiloMeterNeedle);
    }
  }
}

// The dashboard art's dials, in its design pixels from the picture's bottom-left corner: the speed
// dial and the rev dial, each with the side of its needle's square on the 1280 x 800 design screen
// (0.14 and 0.1 of the design width), and the speed readout's window under the speed needle's hub.
namespace {
constexpr engine::Vector2 kSpeedDialCentre{108.f, 40.f};
constexpr engine::Vector2 kRevDialCentre{260.f, 30.f};
constexpr float kSpeedNeedleSide = 179.2f;
constexpr float kRevNeedleSide = 128.f;
constexpr engine::Rect kSpeedReadout{80.f, 12.f, 56.f, 20.f};
}  // namespace

// Draws both needles and the speed figure at points fixed on the dial picture, so they stay on it
// when the screen changes shape. A hidden picture hides them as well.
void CarControllerV22::DrawDashboardOnDial() {
  using engine::GUI;
  if (!dashDial->gameObject()->activeInHierarchy()) return;
  const float H = static_cast<float>(engine::Screen::height);
  const float k = engine::DesignLayout::UniformScale();
  // A needle keeps its shape: a square of its side at the uniform scale, centred on its dial.
  auto needle = [&](engine::Vector2 centre, float side, float angle, const std::shared_ptr<engine::Texture>& tex) {
    if (!tex) return;
    engine::Vector2 c = dashDial->DesignPointOnScreen(centre);
    // Design points come back measured from the bottom of the screen, while GUI drawing counts
    // from the top.
    engine::Vector2 pivot{c.x, H - c.y};
    float s = side * k;
    engine::GUIMatrixScope turn;
    engine::GUIUtility::RotateAroundPivot(angle, pivot);
    GUI::DrawTexture({pivot.x - s / 2.f, pivot.y - s / 2.f, s, s}, tex);
  };
  needle(kRevDialCentre, kRevNeedleSide, smoothedNeedleRotation, speedOMeterNeedle);
  needle(kSpeedDialCentre, kSpeedNeedleSide, kMHneedleRotation, kiloMeterNeedle);

  // `a` is the top left corner of the readout and `b` the bottom right, still measured from the
  // bottom. That makes a.y the larger, and a.y - b.y a positive height.
  engine::Vector2 a = dashDial->DesignPointOnScreen({kSpeedReadout.x, kSpeedReadout.y + kSpeedReadout.height});
  engine::Vector2 b = dashDial->DesignPointOnScreen({kSpeedReadout.x + kSpeedReadout.width, kSpeedReadout.y});
  engine::GUIStyle digits = engine::GUIStyle::LabelStyle();
  digits.fontSize = std::max(6, static_cast<int>(16.f * k));
  digits.bold = true;
  digits.alignment = engine::TextAnchor::MiddleCenter;
  // Adding 0.5 before the cut rounds to the nearest whole number: 42.6 shows as 43.
  GUI::Label({a.x, H - a.y, b.x - a.x, a.y - b.y}, std::to_string(static_cast<int>(std::fabs(Speed) + 0.5f)), digits);
}

// ============================================================================ brakes, tyres, wheels

void CarControllerV22::SetWheelFrictions() {
  // Braking works on these copies, changing their stiffness and writing them back to the wheels,
  // so they must be filled before the first physics step.
  if (Wheel_RL) RearLeftFriction = Wheel_RL->sidewaysFriction;
  if (Wheel_RR) RearRightFriction = Wheel_RR->sidewaysFriction;
  if (Wheel_FL) FrontLeftFriction = Wheel_FL->sidewaysFriction;
  if (Wheel_FR) FrontRightFriction = Wheel_FR->sidewaysFriction;
  RotationValueExtra.assign(ExtraRearWheels.size(), 0.f);
  // The left wheel of each axle supplies the normal grip for both sides; Braking eases back to
  // these two values.
  if (Wheel_RL) StiffnessRear = Wheel_RL->sidewaysFriction.stiffness;
  if (Wheel_FL) StiffnessFront = Wheel_FL->sidewaysFriction.stiffness;
  // The base lock from which Engine derives its speed-dependent target. Engine then alters
  // SteerAngle itself, so calling this method again while driving would take a passing value as
  // the new base.
  defSteerAngle = SteerAngle;
}

// Chooses brake torque and sideways grip for the step. The handbrake acts at once, while grip
// returns gradually after its release.
void CarControllerV22::Braking() {
  const float dt = Time::fixedDeltaTime;
  engine::WheelCollider* all[4] = {Wheel_FL, Wheel_FR, Wheel_RL, Wheel_RR};
  engine::WheelFrictionCurve* front[2] = {&FrontLeftFriction, &FrontRightFriction};
  engine::WheelFrictionCurve* rear[2] = {&RearLeftFriction, &RearRightFriction};
  if (Input::GetButton("Jump") || andHandBrake) {
    // With Brake at 1500 the handbrake puts 7500 on the rear wheels and 15000 on the front ones.
    if (Wheel_RL) Wheel_RL->brakeTorque = Brake * 5.f;
    if (Wheel_RR) Wheel_RR->brakeTorque = Brake * 5.f;
    if (Wheel_FL) Wheel_FL->brakeTorque = Brake * 10.f;
    if (Wheel_FR) Wheel_FR->brakeTorque = Brake * 10.f;
    for (auto* c : front) c->stiffness = handbrakeStiffness;
    for (auto* c : rear) c->stiffness = handbrakeStiffness;
  } else {
    // Without throttle the bus drags lightly, at 150 for a Brake of 1500. Reverse throttle while
    // the front-left wheel rolls forward works as the foot brake: -0.5 gives 750. With forward
    // throttle the torque stays 0.
    float torque = 0.f;
    if (motorInput == 0.f)
      torque = Brake / 10.f;
    else if (motorInput < 0.f && Wheel_FL && Wheel_FL->rpm() > 0.f)
      torque = Brake * std::fabs(motorInput);
    for (auto* w : all)
      if (w) w->brakeTorque = torque;
    // Grip returns by 6% of the gap per step at 0.03 seconds. In drift mode, steering lowers the
    // rear target to 0.1 so the tail slides, and with no steering input the grip comes back at
    // half the rate.
    float rearTarget = StiffnessRear, frontTarget = StiffnessFront, rate = 2.f * dt;
    if (driftMode && steerInput == 0.f) {
      rate = dt;
    } else if (driftMode) {
      rearTarget = 0.1f;
    }
    for (auto* c : rear) c->stiffness = Mathf::Lerp(c->stiffness, rearTarget, rate);
    for (auto* c : front) c->stiffness = Mathf::Lerp(c->stiffness, frontTarget, rate);
  }
  // The changed copies take effect on the tyres only once they are assigned back.
  if (Wheel_FL) Wheel_FL->sidewaysFriction = FrontLeftFriction;
  if (Wheel_FR) Wheel_FR->sidewaysFriction = FrontRightFriction;
  if (Wheel_RL) Wheel_RL->sidewaysFriction = RearLeftFriction;
  if (Wheel_RR) Wheel_RR->sidewaysFriction = RearRightFriction;
}

void CarControllerV22::SkidAudio() {
  engine::AudioSource* src = skidSource();
  if (!src || !Wheel_FR) return;
  engine::WheelHit hit;
  float side = 0.f, fwdSlip = 0.f;
  if (Wheel_FR->GetGroundHit(hit)) {
    // Our tyres report the sideways slip as an angle in radians; the rule reads degrees.
    side = std::fabs(hit.sidewaysSlip * Mathf::Rad2Deg);
    fwdSlip = std::fabs(hit.forwardSlip);
  }
  // Past either limit the volume follows the slip: 6 degrees sideways gives 0.6, and from 10 it is
  // full. Below both limits it fades by 1 per second, so a skid does not cut off abruptly.
  if (side > 5.f || fwdSlip > 7.f)
    src->volume = side / 10.f + fwdSlip / 10.f;
  else
    src->volume -= Time::fixedDeltaTime;
  src->volume = Mathf::Clamp01(src->volume);
}

void CarControllerV22::AlignWheel(engine::WheelCollider* w, engine::Transform* model, float& spin, bool front,
                                  bool driven, float dt, float s) {
  if (!w || !model) return;
  static const int carLayer = engine::LayerMask::NameToLayer("CarCollider");
  engine::Transform* wt = w->transform();
  // The ray starts at the wheel's mount and reaches down by the suspension travel plus one radius,
  // the lowest point the tyre can touch. On a hit the model's centre sits one radius above the
  // ground; on a miss it hangs at full travel.
  Vector3 o = wt->TransformPoint(w->center);
  Vector3 up = wt->up();
  engine::RaycastHit hit;
  // Bay volumes and other triggers are not road: the wheels ride on solid ground only.
  if (engine::Physics::Raycast(o, -up, hit, (w->suspensionDistance + w->radius) * s,
                               engine::Physics::DefaultRaycastLayers, engine::QueryTriggerInteraction::Ignore)) {
    // A ray that meets the bus's own colliders says nothing about the road, so the model stays
    // where it was.
    bool own = carLayer >= 0 && hit.collider && hit.collider->gameObject()->layer == carLayer;
    if (!own) model->set_position(hit.point + up * (w->radius * s));
  } else {
    model->set_position(o - up * (w->suspensionDistance * s));
  }
  // One rpm is 360 / 60 = 6 degrees a second, so 100 rpm turns the model 600 degrees a second. The
  // doubled rate shows a driven wheel spinning as the bus pulls away.
  float k = (driven && Speed < 20.f && motorInput > 0.f && canBurnout) ? 12.f : 6.f;
  spin += k * w->rpm() * dt;
  // Keeps the angle small, since a growing float would lose precision on a long drive.
  spin = std::fmod(spin, 360.f);
  float yaw = front ? w->steerAngle + driftAngle / static_cast<float>(steeringAssistanceDivider) : 0.f;
  model->set_rotation(wt->rotation() * engine::Quat::Euler(spin, yaw, 0.f));
}

// Places the wheel models on the road each frame and turns them with their colliders. It also
// updates driftAngle, which the steering and the models read in the next frame.
void CarControllerV22::WheelAlign() {
  const float dt = Time::deltaTime;
  // Collider radius and travel are unscaled, so the distances in world space are multiplied by the
  // bus's scale.
  const float s = transform()->localScale().y;
  AlignWheel(Wheel_FL, FrontLeftWheelT, RotationValueFL, true, fwd, dt, s);
  AlignWheel(Wheel_FR, FrontRightWheelT, RotationValueFR, true, fwd, dt, s);
  AlignWheel(Wheel_RL, RearLeftWheelT, RotationValueRL, false, rwd, dt, s);
  AlignWheel(Wheel_RR, RearRightWheelT, RotationValueRR, false, rwd, dt, s);

  // Covers extra wheels added after SetWheelFrictions sized this list; existing angles are kept.
  if (RotationValueExtra.size() < ExtraRearWheels.size()) RotationValueExtra.resize(ExtraRearWheels.size(), 0.f);
  for (size_t i = 0; i < ExtraRearWheels.size(); ++i) {
    engine::WheelCollider* w = ExtraRearWheels[i];
    // There may be fewer models than colliders. A wheel without a model is still processed, with
    // the placing left out.
    engine::Transform* model = i < ExtraRearWheelsT.size() ? ExtraRearWheelsT[i] : nullptr;
    if (!w) continue;
    engine::Transform* wt = w->transform();
    Vector3 o = wt->TransformPoint(w->center);
    Vector3 up = wt->up();
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(o, -up, hit, (w->suspensionDistance + w->radius) * s,
                                 engine::Physics::DefaultRaycastLayers, engine::QueryTriggerInteraction::Ignore)) {
      if (model) model->set_position(hit.point + up * (w->radius * s));
    } else {
      if (model) model->set_position(o - up * (w->suspensionDistance * s));
      w->brakeTorque = Brake / 10.f;
    }
    if (model) model->set_rotation(wt->rotation() * engine::Quat::Euler(RotationValueExtra[i], 0.f, 0.f));
    RotationValueExtra[i] = std::fmod(RotationValueExtra[i] + w->rpm() * 6.f * dt, 360.f);
  }

  if (Wheel_RR) {
    engine::WheelHit hit;
    // Slip of the rear-right wheel in degrees, 0 when it is off the ground. The limit of 35 and
    // the slow easing keep a short slide from jerking the front wheels, which take a share of
    // driftAngle.
    float slip = Wheel_RR->GetGroundHit(hit) ? hit.sidewaysSlip * Mathf::Rad2Deg : 0.f;
    driftAngle = Mathf::Lerp(driftAngle, Mathf::Clamp(slip, -35.f, 35.f), 2.f * dt);
  }
  if (SteeringWheel && Wheel_FL) {
    // The cab wheel turns six degrees for each degree of the road wheels, so 22 degrees of
    // steering shows as 132.
    float a = -6.f * (Wheel_FL->steerAngle + driftAngle / static_cast<float>(steeringAssistanceDivider));
    SteeringWheel->set_rotation(transform()->rotation() * engine::Quat::AngleAxis(a, engine::Vec::forward));
  }
}

// Makes one smoke object per wheel, then collects the copies by name and fastens them to the
// wheels. The template must be called "WheelSlip", because copies are recognised as
// "WheelSlip(Clone)".
void CarControllerV22::SmokeInit() {
  if (!WheelSlipTemplate) return;
  engine::WheelCollider* at[4] = {Wheel_FR, Wheel_FL, Wheel_RR, Wheel_RL};
  for (engine::WheelCollider* w : at) {
    if (!w) continue;
    engine::GameObject::Instantiate(WheelSlipTemplate, w->transform()->position(), transform()->rotation());
  }
  WheelParticles.clear();
  engine::ForEachLiveObject([&](engine::GameObject* g) {
    // Copies already fastened to a wheel have a parent, so a later run does not pick them up
    // again.
    if (g->name == "WheelSlip(Clone)" && g->activeInHierarchy() && g->transform()->parent() == nullptr)
      WheelParticles.push_back(g);
  });
  for (size_t i = 0; i < WheelParticles.size() && i < 4; ++i) {
    if (!at[i]) continue;
    WheelParticles[i]->transform()->set_position(at[i]->transform()->position());
    WheelParticles[i]->transform()->SetParent(at[i]->transform());
  }
}

// ============================================================================ lights, sounds, damage

void CarControllerV22::SoundsInitialize() {
  // Builds one sound object on the bus. The engine and skid loops start at once at volume 0, and
  // Engine and SkidAudio then just change the volume. The crash source gets no clip here;
  // OnCollisionEnter picks one at each hit.
  auto make = [&](const char* name, float minDistance, float volume, std::shared_ptr<engine::AudioClip> clip,
                  bool loop, bool play) {
    engine::GameObject* g = engine::GameObject::Create(name, transform());
    g->transform()->set_position(transform()->position());
    g->transform()->set_rotation(transform()->rotation());
    auto* src = g->AddComponent<engine::AudioSource>();
    src->playOnAwake = false;
    src->spatialBlend = 1.f;
    src->minDistance = minDistance;
    src->volume = volume;
    src->clip = std::move(clip);
    src->loop = loop;
    if (play && src->clip) src->Play();
    return g;
  };
  engineAudio = make("EngineSound", 5.f, 0.f, engineClip, true, true);
  skidAudio = make("SkidSound", 10.f, 0.f, skidClip, true, true);
  crashAudio = make("CrashSound", 10.f, 1.f, nullptr, false, false);
}

// Applied each frame, so a change in the settings is heard at once. The switch is reversed: a
// nonzero "Music" means silent.
void CarControllerV22::MusicVolume() {
  Sounds* bank = Sounds::soundsNew;
  if (!bank || !bank->playBG) return;
  if (auto* src = bank->playBG->GetComponent<engine::AudioSource>())
    src->volume = PlayerPrefs::GetInt("Music") != 0 ? 0.f : 0.9f;
}

// Leaves at most one of the three switches at 1. The tests run in the order right, left, hazard,
// and the earlier wins: with right and left both on, left is cleared.
void CarControllerV22::IndicatorExclusivity() {
  if (PlayerPrefs::GetInt("RightIndicator") == 1) {
    PlayerPrefs::SetInt("LeftIndicator", 0);
    PlayerPrefs::SetInt("Hazard", 0);
  }
  if (PlayerPrefs::GetInt("LeftIndicator") == 1) {
    PlayerPrefs::SetInt("RightIndicator", 0);
    PlayerPrefs::SetInt("Hazard", 0);
  }
  if (PlayerPrefs::GetInt("Hazard") == 1) {
    PlayerPrefs::SetInt("LeftIndicator", 0);
    PlayerPrefs::SetInt("RightIndicator", 0);
  }
}

// Blinks the indicator lamps and sets the red rear lamps. Indicators work only while "Drive" is 0;
// in reverse the last branch switches them off.
void CarControllerV22::Lights() {
  const float dt = Time::deltaTime;
  // Counts j from 0 to 20 and back to 0; odd values mean lit. It steps once per lamp, so with two
  // lamps its last value in a frame keeps its parity until the wrap: about 10 frames lit, then 11
  // dark. Changing the number of lamps changes the blink rate.
  auto advance = [&] { j = j > 19 ? 0 : j + 1; };
  auto setIntensity = [&](size_t i, float v) {
    if (i < BrakeLights.size())
      if (engine::Light* l = LightOf(BrakeLights[i])) l->intensity = v;
  };
  for (size_t i = 0; i < BrakeLights.size(); ++i) {
    int hazard = PlayerPrefs::GetInt("Hazard"), left = PlayerPrefs::GetInt("LeftIndicator");
    int right = PlayerPrefs::GetInt("RightIndicator"), drive = PlayerPrefs::GetInt("Drive");
    engine::Light* lamp = LightOf(BrakeLights[i]);
    if (hazard == 1 && left == 0 && right == 0 && drive == 0) {
      if (lamp) lamp->color = {1.f, 0.015f, 0.f, 1.f};
      advance();
      float on = j % 2 == 1 ? 1.f : 0.f;
      setIntensity(0, on);
      setIntensity(1, on);
    } else if (hazard == 0 && left == 1 && right == 0 && drive == 0) {
      // Clears the lamp of this pass first, so the lamp on the other side ends the frame dark; the
      // line after the step then sets the blinking one.
      if (lamp) lamp->intensity = 0.f;
      advance();
      setIntensity(1, j % 2 == 1 ? 1.f : 0.f);
    } else if (hazard == 0 && left == 0 && right == 1 && drive == 0) {
      if (lamp) lamp->intensity = 0.f;
      advance();
      setIntensity(0, j % 2 == 1 ? 1.f : 0.f);
    } else {
      if (lamp) lamp->intensity = 0.f;
    }
  }
  const bool rollingForward = Wheel_FL && Wheel_FL->rpm() > 0.f;
  for (engine::GameObject* g : ReverseLights) {
    engine::Light* l = LightOf(g);
    if (!l) continue;
    if (rollingForward) {
      l->color = {0.68f, 0.11f, 0.11f, 1.f};
      l->intensity = Mathf::Lerp(l->intensity, 0.f, 5.f * dt);
    } else {
      // At rest or rolling back the lamps follow reverse throttle, and -0.5 already gives full
      // brightness. Brake input brightens the first two lamps again later in the frame, since the
      // pedals are read after this.
      l->intensity = Mathf::Clamp01(-2.f * motorInput);
    }
  }
}

void CarControllerV22::OnCollisionEnter(engine::Collision& collision) {
  engine::GameObject* other = collision.gameObject;
  engine::Log::Write("Col" + (other ? other->name : std::string()));
  // Counts hits on objects tagged "obstacle". isHit blocks further ones for half a second, so a
  // bus scraping along a barrier is charged once per half second at most.
  if (!other || other->tag != "obstacle" || isHit) return;
  // The number goes up with damage: it is a count of hits, not what remains.
  health += 1;
  if (engine::AudioSource* src = crashSource()) {
    // Without crash clips the source keeps the clip it has, and with none at all the hit is silent
    // but still counted.
    if (!crashClips.empty())
      src->clip = crashClips[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(crashClips.size())))];
    src->pitch = engine::Random::Range(1.f, 1.2f);
    if (src->clip) src->Play();
  }
  PlayerPrefs::SetInt("Health", health);
  isHit = true;
  Invoke("IsHitTrue", 0.5f);
}

void CarControllerV22::IsHitTrue() { isHit = false; }

// ============================================================================ passenger stops

void CarControllerV22::PassengerStops() {
  // Does nothing outside the pick-up bay, so it can run each frame. Boarding sets peopleInBus_1,
  // and that flag decides whether reaching the drop-off bay starts the walk or fails the level.
  WalkAnimation_1();
  if (InDropOffBay()) {
    if (peopleInBus_1) {
      WalkAnimation();
    } else {
      std::string text = randomNumber == 0 ? "You missed a pick up!" : "Children are waiting, never miss your pick-up.";
      // Both failure screens get the text before the scene loads, whichever of them is shown.
      LevelFailed::newText = text;
      levelfailNew::newText = text;
      engine::SceneManager::LoadScene("LevelFailed");
    }
  }
}

// Moves the four pick-up characters one step toward the bus per frame while it stands in the bay.
// The walk ends through OnTriggerEnter, which hides them as they reach the bus, and ActivateBus,
// which releases the bay.
void CarControllerV22::WalkAnimation_1() {
  if (!InPickUpBay()) return;
  for (engine::Animator* a : {pickUpCharAnim1, pickUpCharAnim2, pickUpCharAnim3, pickUpCharAnim4})
    if (a) a->SetBool("I2W", true);
  InGameManager::camSelection = 0;
  // On this sky all four take 0.1 per frame; otherwise the first two take 0.12 and the last two
  // 0.2.
  const bool snow = PlayerPrefs::GetInt("SkyBox") == 1;
  const float b = snow ? 0.1f : 0.2f, c = snow ? 0.1f : 0.12f;
  MoveLocal(pickUpChar1, {c, 0, 0});
  MoveLocal(pickUpChar2, {c, 0, 0});
  MoveLocal(pickUpChar3, {b, 0, 0});
  MoveLocal(pickUpChar4, {b, 0, 0});
}

// One frame of the drop-off walk: finds the active level, takes its row from kDropRows, shows the
// pair and moves both by the same step. With no active level among the first 30 nothing happens.
void CarControllerV22::WalkAnimation() {
  int k = -1;
  for (size_t i = 0; i < Levels.size() && i < 30; ++i)
    if (Active(Levels[i])) {
      k = static_cast<int>(i);
      break;
    }
  if (k < 0) return;
  const DropRow& row = kDropRows[k];
  engine::GameObject* first = row.pair == 1 ? dropChar1 : row.pair == 3 ? dropChar3 : dropChar5;
  engine::GameObject* second = row.pair == 1 ? dropChar2 : row.pair == 3 ? dropChar4 : dropChar1;
  // The yaw tested is dropChar3's for pair 3 and dropChar1's otherwise, so for pair 5 it is the
  // second walker that decides.
  engine::GameObject* tested = row.pair == 3 ? dropChar3 : dropChar1;
  if (first) first->SetActive(true);
  if (second) second->SetActive(true);
  float yaw = tested ? tested->transform()->eulerAngles().y : 0.f;
  if (k == 29) engine::Log::Write(std::to_string(yaw));
  // The test is repeated each frame, so the pair changes direction as soon as a rotation reset
  // changes the yaw.
  Vector3 d = Passes(row.test, yaw) ? Vector3(newPosition, 0, 0) : Vector3(0, 0, row.step);
  MoveLocal(first, d);
  MoveLocal(second, d);
  Invoke("DropCharRotation_" + std::to_string(row.op), row.delay);
}

// Turns the pair to face along their parent and starts the last two seconds of the level. In the
// first level this comes 1.3 seconds after the walk begins, so the level completes after about
// 3.3. The two methods below do the same for the other pairs.
void CarControllerV22::DropCharRotation_1() {
  for (engine::GameObject* g : {dropChar1, dropChar2})
    if (g) g->transform()->set_localRotation(engine::Quat::identity());
  Invoke("LevelComplete", 2.f);
}

void CarControllerV22::DropCharRotation_2() {
  for (engine::GameObject* g : {dropChar3, dropChar4})
    if (g) g->transform()->set_localRotation(engine::Quat::identity());
  Invoke("LevelComplete", 2.f);
}

void CarControllerV22::DropCharRotation_3() {
  for (engine::GameObject* g : {dropChar5, dropChar1})
    if (g) g->transform()->set_localRotation(engine::Quat::identity());
  Invoke("LevelComplete", 2.f);
}

// Characters vanish as they touch the bus, as if they had boarded. The first of char3 or char4 to
// arrive counts as a finished pick-up: it sets peopleInBus_1 and releases the bus half a second
// later.
void CarControllerV22::OnTriggerEnter(engine::Collider& other) {
  const std::string& t = other.tag();
  if (t == "char1" || t == "char2") {
    other.gameObject()->SetActive(false);
  } else if (t == "char3" || t == "char4") {
    other.gameObject()->SetActive(false);
    Invoke("ActivateBus", 0.5f);
    peopleInBus_1 = true;
  }
}

// Clearing the stopped flags makes InPickUpBay false, which ends the boarding walk and lets Engine
// drop the heavy drag, so the bus can leave. "DrivePop" is raised from 0 to 1 and any other value
// is left alone.
void CarControllerV22::ActivateBus() {
  if (pr) pr->stopped = false;
  if (pr2) pr2->stopped = false;
  if (PlayerPrefs::GetInt("DrivePop") == 0) PlayerPrefs::SetInt("DrivePop", 1);
  if (engine::GameObject* stop = engine::GameObject::FindWithTag("bustop")) stop->SetActive(false);
}

void CarControllerV22::LevelComplete() { engine::SceneManager::LoadScene("LevelComplete"); }

}  // namespace game
