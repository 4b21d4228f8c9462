#pragma once
// The player's bus: drivetrain, driver input with its three steering modes, brakes and tyre grip,
// wheel models, lights, sounds, crash counting and the passenger stops, all in one component on the
// bus's rigid body. It reads the session's choices from the store ("Drive", "Steering", "Pause",
// "Started", the indicator keys) and reports back through it ("Health", "DrivePop").
//
// Desktop play: the keyboard (arrows or WASD: throttle, brake, steering; space = "Jump" = full
// brake) and a gamepad ("Horizontal", "Throttle", "Brake" axes) press the same pedals and arrows
// the touch controls do, so every driving rule applies to them unchanged.
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Operations.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Texture.h"

namespace engine {
class Animator;
class AudioSource;
class Rigidbody;
class ScreenPicture;
}  // namespace engine

namespace game {

class ParkingTrigger;
class ParkingTrigger2;

class CarControllerV22 : public engine::Behaviour {
  BUSGAME_COMPONENT(CarControllerV22)
 public:
  enum WheelType { FWD = 0, RWD = 1 };

  // ---- Drivetrain ----
  engine::WheelCollider* Wheel_FL = nullptr;
  engine::WheelCollider* Wheel_FR = nullptr;
  engine::WheelCollider* Wheel_RL = nullptr;
  engine::WheelCollider* Wheel_RR = nullptr;
  std::vector<engine::WheelCollider*> ExtraRearWheels;
  WheelType _wheelTypeChoise = RWD;
  bool rwd = false;
  bool fwd = true;
  engine::Transform* COM = nullptr;
  int steeringAssistanceDivider = 5;
  float driftAngle = 0.f;
  float stabilizerAssistance = 500.f;
  bool canControl = true;
  bool canBurnout = true;
  bool driftMode = false;
  float gearShiftRate = 10.f;
  int CurrentGear = 0;
  engine::AnimationCurve EngineTorqueCurve;
  std::vector<float> GearRatio;
  float EngineTorque = 600.f;
  float MaxEngineRPM = 6000.f;
  float MinEngineRPM = 1000.f;
  float SteerAngle = 20.f;
  float LowestSpeedSteerAngleAtSpeed = 40.f;
  float HighSpeedSteerAngle = 10.f;
  float HighSpeedSteerAngleAtSpeed = 80.f;
  float Speed = 0.f;
  float Brake = 200.f;
  float maxSpeed = 180.f;
  bool useDifferantial = true;
  float differantialRatioRight = 0.f;
  float differantialRatioLeft = 0.f;
  float differantialDifference = 0.f;
  float defSteerAngle = 0.f;
  bool reversing = false;
  float acceleration = 0.f;
  float lastVelocity = 0.f;
  float gearTimeMultiplier = 1.f;
  engine::GameObject* engineAudio = nullptr;
  float EngineRPM = 0.f;
  float motorInput = 0.f;
  float steerInput = 0.f;
  engine::GameObject* chassis = nullptr;
  float chassisVerticalLean = 3.f;
  float chassisHorizontalLean = 3.f;
  float horizontalLean = 0.f;
  float verticalLean = 0.f;
  engine::GameObject* freeRide = nullptr;
  ParkingTrigger* pr = nullptr;
  ParkingTrigger* pr3 = nullptr;
  ParkingTrigger2* pr2 = nullptr;
  ParkingTrigger2* pr4 = nullptr;

  // ---- Driver input ----
  bool mobileController = false;
  bool useAccelerometerForSteer = false;
  bool steeringWheelControl = false;
  engine::Vector3 defBrakePedalPosition{0.f};
  bool demoGUI = false;
  bool dashBoard = false;
  bool andHandBrake = false;
  float gyroTiltMultiplier = 2.f;
  engine::ScreenPicture* gasPedal = nullptr;
  engine::ScreenPicture* brakePedal = nullptr;
  engine::ScreenPicture* leftArrow = nullptr;
  engine::ScreenPicture* rightArrow = nullptr;
  engine::ScreenPicture* handBrakeGui = nullptr;
  engine::Transform* SteeringWheel = nullptr;
  bool centerSteer = false;
  std::shared_ptr<engine::Texture> speedOMeterNeedle;
  std::shared_ptr<engine::Texture> kiloMeterNeedle;
  float needleRotation = 0.f;
  float kMHneedleRotation = 0.f;
  float smoothedNeedleRotation = 0.f;
  // The dashboard picture the needles belong to: with it, the needles turn on its dials, follow it
  // at any screen shape and are drawn only while it is shown; without it, at fixed screen spots.
  engine::ScreenPicture* dashDial = nullptr;
  // The speed the speed dial's last mark stands for; the readout under the needle shows any speed.
  float dialTopSpeed = 100.f;
  std::string dashBoardFont = "DejaVu Sans";  // the interface pass has the one font
  float guiWidth = 0.f;
  float guiHeight = 0.f;
  float steeringWheelMaximumSteerAngle = 180.f;
  float steeringWheelGuiScale = 256.f;
  float _steeringWheelGuiScale = 0.f;
  float steeringWheelXOffset = 30.f;
  float steeringWheelYOffset = 30.f;
  engine::Vector2 steeringWheelPivotPos{0.f, 0.f};
  float steeringWheelResetPosSpeed = 200.f;
  std::shared_ptr<engine::Texture> steeringWheelTexture;
  float steeringWheelsteerAngle = 0.f;
  bool steeringWheelIsTouching = false;
  // The screen the wheel's rectangle was worked out for; a new shape works it out again.
  int steeringWheelScreenW = 0, steeringWheelScreenH = 0;
  engine::Rect steeringWheelTextureRect;
  engine::Vector2 steeringWheelWheelCenter{0.f, 0.f};
  float steeringWheelOldAngle = 0.f;
  int touchId = -1;
  engine::Vector2 touchPos{0.f, 0.f};
  engine::GameObject* freeRidePop = nullptr;
  float buildTextureWidth = 1280.f;
  float buildTextureHeight = 800.f;
  std::shared_ptr<engine::Texture> gasUp, breakUp, gasDown, breakDown;

  // ---- Brakes, tyres, wheel alignment ----
  engine::Transform* FrontLeftWheelT = nullptr;
  engine::Transform* FrontRightWheelT = nullptr;
  engine::Transform* RearLeftWheelT = nullptr;
  engine::Transform* RearRightWheelT = nullptr;
  std::vector<engine::Transform*> ExtraRearWheelsT;
  float handbrakeStiffness = 1.f;
  float RotationValueFL = 0.f, RotationValueFR = 0.f, RotationValueRL = 0.f, RotationValueRR = 0.f;
  std::vector<float> RotationValueExtra;
  float StiffnessRear = 0.f;
  float StiffnessFront = 0.f;
  engine::GameObject* skidAudio = nullptr;
  engine::GameObject* WheelSlipTemplate = nullptr;
  std::vector<engine::GameObject*> WheelParticles;
  engine::WheelFrictionCurve RearLeftFriction, RearRightFriction, FrontLeftFriction, FrontRightFriction;

  // ---- Lights, sounds, damage ----
  engine::GameObject* crashAudio = nullptr;
  std::shared_ptr<engine::AudioClip> skidClip;
  std::vector<std::shared_ptr<engine::AudioClip>> crashClips;
  std::shared_ptr<engine::AudioClip> engineClip;
  std::vector<engine::GameObject*> BrakeLights;    // 0 right indicator, 1 left
  std::vector<engine::GameObject*> ReverseLights;  // red rear lamps
  int health = 0;
  bool isHit = false;
  int j = 0;

  // ---- Passenger stops ----
  engine::GameObject* pickUpChar1 = nullptr;
  engine::GameObject* pickUpChar2 = nullptr;
  engine::GameObject* pickUpChar3 = nullptr;
  engine::GameObject* pickUpChar4 = nullptr;
  engine::GameObject* dropChar1 = nullptr;
  engine::GameObject* dropChar2 = nullptr;
  engine::GameObject* dropChar3 = nullptr;
  engine::GameObject* dropChar4 = nullptr;
  engine::GameObject* dropChar5 = nullptr;
  engine::Animator* pickUpCharAnim1 = nullptr;
  engine::Animator* pickUpCharAnim2 = nullptr;
  engine::Animator* pickUpCharAnim3 = nullptr;
  engine::Animator* pickUpCharAnim4 = nullptr;
  std::vector<engine::GameObject*> Levels;
  int randomNumber = 0;
  float newPosition = 0.f;
  bool peopleInBus_1 = false;

  // ---- Engine callbacks ----
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnGUI() override;
  // The needles and the speed readout on dashDial's dials.
  void DrawDashboardOnDial();
  void OnTriggerEnter(engine::Collider& other) override;
  void OnCollisionEnter(engine::Collision& collision) override;

  // ---- Operations ----
  void GearInit();
  void WheelTypeInit();
  void ShiftGears();
  void Differantial();
  void Engine();
  void Chassis();
  void TextureResizer(engine::ScreenPicture* element, float width, float height);
  void SteeringWheelInit();
  void SteeringTrue();
  void TouchScreenControlling();
  void MobileSteeringInputs();
  void SteeringWheelControlling();
  void SetWheelFrictions();
  void SmokeInit();
  void Braking();
  void SkidAudio();
  void WheelAlign();
  void SoundsInitialize();
  void Lights();
  void IsHitTrue();
  void WalkAnimation_1();
  void WalkAnimation();
  void DropCharRotation_1();
  void DropCharRotation_2();
  void DropCharRotation_3();
  void ActivateBus();
  void LevelComplete();

  static void RegisterOperations(engine::OperationTable<CarControllerV22>& t);

  // The rigid body this controller drives.
  engine::Rigidbody* body() const;
  // The three sound sources (null before SoundsInitialize).
  engine::AudioSource* engineSource() const;
  engine::AudioSource* skidSource() const;
  engine::AudioSource* crashSource() const;

 private:
  void MusicVolume();
  void IndicatorExclusivity();
  void FindStops();
  void PassengerStops();
  void DesktopControls(float dt);
  void AlignWheel(engine::WheelCollider* w, engine::Transform* model, float& spin, bool front, bool driven,
                  float dt, float s);
  bool InPickUpBay() const;
  bool InDropOffBay() const;

  // Edges of the desktop pedals, so a released key behaves like a lifted finger.
  bool keyGas_ = false;
  bool keyBrake_ = false;
  bool keySteer_ = false;
};

}  // namespace game
