#pragma once
// The driver of a traffic car. It finds its route of waypoint objects by name when the car starts,
// steers toward the current waypoint (or, with obstacle avoidance, away from what its sensor lines
// meet), sets throttle and brake from the speed limit of the last waypoint passed and from three
// short forward rays, and moves on to the next waypoint when it is close enough or drives through
// the waypoint's trigger. Its decisions go to the car's AIMotorMapping.
//
// Frame: a negative steer angle turns left; speeds are km/h; the driver runs once per physics step.
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "game/traffic/AIEventArgs.h"

namespace engine {
class Rigidbody;
}

namespace game {

class AIMotorMapping;
class AIRespawnController;

class AIDriverController : public engine::Behaviour {
  BUSGAME_COMPONENT(AIDriverController)
 public:
  enum class DriveMode { OneWay = 0, Laps = 1 };
  enum class SteeringMode { Cautious = 0, Tough = 1 };

  float m_calcMaxSpeed = 200.f;
  float steerAngle = 20.f;
  float hsSteerAngle = 5.f;
  float steeringSpeed = 100.f;
  float m_maxSpeed = 0.f;
  float m_currentSpeed = 0.f;
  bool m_isBraking = false;
  float m_leftRightDistanceLength = 0.f;
  float m_frontDistanceLength = 0.f;
  float m_leftRightSideDistanceLength = 0.f;
  AIMotorMapping* aiPreMotor = nullptr;
  DriveMode driveMode = DriveMode::Laps;
  bool steerAbsolute = false;
  std::string m_waypointPreName = "MyWaypoint";
  std::string m_waypointFolder = "MyWaypoints";
  std::vector<engine::Transform*> waypoints;
  float currentAngle = 0.f;
  float m_targetAngle = 0.f;
  AIRespawnController* aiRespawnControllerScript = nullptr;
  int currentWaypoint = 0;
  float aiSteerAngle = 0.f;
  float aiSpeedPedal = 1.f;
  engine::Transform* flWheel = nullptr;
  engine::Transform* frWheel = nullptr;
  engine::Transform* viewPoint = nullptr;
  bool useObstacleAvoidance = true;
  float oADistance = 10.f;
  float oAWidth = 4.f;
  float oASideDistance = 3.f;
  float oASideOffset = 1.5f;
  float oASideFromMid = 1.5f;
  SteeringMode steeringMode = SteeringMode::Cautious;
  float roadMaxWidth = 30.f;
  int visibleLayers = ~0;
  int tightRayDistance = 35;
  int longRayDistance = 35;
  int visibleLayers2 = ~0;
  engine::GameObject* viewPointLeftGO = nullptr;
  engine::GameObject* viewPointRightGO = nullptr;
  engine::GameObject* viewPointEndGO = nullptr;
  engine::GameObject* viewPointLeftEndGO = nullptr;
  engine::GameObject* viewPointRightEndGO = nullptr;
  float m_sqrDistanceToWaypoint = 4.f;
  float m_sqrDistanceToWpOa = 0.f;
  float m_sqrDistanceToWpNoOa = 4.f;
  engine::Vector3 m_centerPointR{0.f};
  bool m_backwardDriving = false;
  bool m_isBackwardDriving = false;
  float m_currentMaxSteerAngle = 0.f;
  engine::GameObject* leftDirectionGO = nullptr;
  engine::GameObject* rightDirectionGO = nullptr;
  engine::GameObject* centerPointRGO = nullptr;
  engine::GameObject* centerPointEndRGO = nullptr;
  engine::Transform* frontCollider = nullptr;
  engine::GameObject* leftFrontSideGO = nullptr;
  engine::GameObject* rightFrontSideGO = nullptr;
  engine::GameObject* leftRearSideGO = nullptr;
  engine::GameObject* rightRearSideGO = nullptr;
  engine::GameObject* leftFrontSideEndGO = nullptr;
  engine::GameObject* rightFrontSideEndGO = nullptr;
  engine::GameObject* leftRearSideEndGO = nullptr;
  engine::GameObject* rightRearSideEndGO = nullptr;
  engine::Vector3 m_leftFrontSidePos{0.f};
  engine::Vector3 m_rightFrontSidePos{0.f};
  engine::Vector3 m_leftRearSidePos{0.f};
  engine::Vector3 m_rightRearSidePos{0.f};

  static TrafficEvent<AIEventArgs> onLastWaypoint;

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;

  void GetWaypointNames();
  void FillWaypointList();
  void AI();
  void RaycastLayers();
  void NextWaypoint();
  void SwitchOaMode(bool useOa);

  // Obstacle avoidance (ObstacleAvoidance.cpp).
  void BuildSensorPoints();
  float ObstacleAvoidanceSteering();
  float SteeringDecision(float leftSideDistance, float rightSideDistance, float leftDistance, float rightDistance,
                         float frontMinDistance, bool frontContact, bool frontContact2, SteeringMode style);

  static void RegisterOperations(engine::OperationTable<AIDriverController>& t);

 private:
  engine::Rigidbody* body_ = nullptr;
  bool routeEnded_ = false;  // a one-way route's last waypoint is behind the car
};

}  // namespace game
