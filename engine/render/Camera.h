#pragma once
// A view into the world. The renderer draws from Camera::main(); screen points are pixels from
// the bottom-left of the window (Screen::width × Screen::height).
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Geometry.h"

namespace engine {

enum class CameraClearFlags { Skybox, SolidColor };

class Camera : public Component {
  BUSGAME_COMPONENT(Camera)
 public:
  Camera();
  Camera(const Camera& o);
  Camera& operator=(const Camera&) = delete;
  ~Camera() override;

  float fieldOfView = 60.f;  // degrees, vertical
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.f;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1.f};
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  int depth = 0;  // among several cameras, the lowest draws first
  // A camera that stands still for long (a menu's backdrop): while it and everything the static
  // world's look depends on stay as they are, the renderer keeps that part of its picture and each
  // frame draws only what moves (and the static surfaces its shadows can fall on) over a copy of it.
  // The same picture, less pixel work; costs a colour and a depth picture of the scene's size.
  bool keepStillPicture = false;

  // The first active camera tagged "MainCamera", else the first active camera; null if none.
  static Camera* main();
  static std::vector<Camera*> allCameras();  // active ones, creation order

  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;
  glm::mat4 worldToCameraMatrix() const;  // view: +Z ahead, +X right, +Y up
  glm::mat4 projectionMatrix() const;
  glm::mat4 viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }

  // Pixels (bottom-left origin) in x, y; z is the distance ahead of the camera in metres
  // (negative behind it).
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 WorldToViewportPoint(Vector3 world) const;  // 0..1 across the screen, z as above
  // The ray from the camera through a screen pixel (z ignored).
  Ray ScreenPointToRay(Vector3 screen) const;
  Ray ScreenPointToRay(Vector2 screen) const { return ScreenPointToRay(Vector3(screen, 0.f)); }
  Vector3 ScreenToWorldPoint(Vector3 screen) const;  // z: distance ahead

 private:
  static std::vector<Camera*>& Registry();
};

}  // namespace engine
