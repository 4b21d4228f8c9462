/*
 * Keeps a list of the live cameras and does the arithmetic between world space, the viewport and
 * window pixels. The constructors enter a camera in the list and the destructor takes it out, so
 * main() and allCameras() need no walk over the scene. Every conversion goes through
 * worldToCameraMatrix() and projectionMatrix(), which work from the transform, the lens fields and
 * the window size afresh on each call.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/platform/Input.h"

namespace engine {

std::vector<Camera*>& Camera::Registry() {
  static std::vector<Camera*> all;
  return all;
}

Camera::Camera() { Registry().push_back(this); }
Camera::Camera(const Camera& o)
    : Component(o),
      fieldOfView(o.fieldOfView),
      nearClipPlane(o.nearClipPlane),
      farClipPlane(o.farClipPlane),
      backgroundColor(o.backgroundColor),
      clearFlags(o.clearFlags),
      depth(o.depth),
      keepStillPicture(o.keepStillPicture) {
  // A copy has its own address, so it enters the list itself. A field new to the class must join
  // the initialisers above, or copies get its default.
  Registry().push_back(this);
}
Camera::~Camera() {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

Camera* Camera::main() {
  Camera* first = nullptr;
  for (Camera* c : Registry()) {
    if (!c->isActiveAndEnabled()) continue;
    if (c->CompareTag("MainCamera")) return c;
    if (!first) first = c;
  }
  return first;
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  for (Camera* c : Registry())
    if (c->isActiveAndEnabled()) out.push_back(c);
  return out;
}

// At least 1, so aspect() and the divisions in ScreenPointToRay() stay finite for a window of no
// size.
int Camera::pixelWidth() const { return std::max(Screen::width, 1); }
int Camera::pixelHeight() const { return std::max(Screen::height, 1); }
float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

glm::mat4 Camera::worldToCameraMatrix() const {
  const Transform* t = transform();
  if (!t) return glm::mat4(1.f);
  // Scale on a camera's parents must not squash the view: rotation and position only.
  glm::quat q = glm::normalize(t->rotation());
  return glm::mat4_cast(glm::conjugate(q)) * glm::translate(glm::mat4(1.f), -t->position());
}

glm::mat4 Camera::projectionMatrix() const {
  // Keeps 0 < n < f, which the projection divides by: near 0 and far 0 become 0.0001 and
  // 0.0001001.
  float n = std::max(nearClipPlane, 1e-4f);
  float f = std::max(farClipPlane, n * 1.001f);
  return glm::perspectiveLH_NO(fieldOfView * Mathf::Deg2Rad, aspect(), n, f);
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  Vector4 view = worldToCameraMatrix() * Vector4(world, 1.f);
  Vector4 clip = projectionMatrix() * view;
  // In the camera's own plane w is 0. Behind it w is negative and x, y come out mirrored, so
  // callers must look at z first.
  float w = std::fabs(clip.w) > 1e-7f ? clip.w : 1e-7f;
  return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, view.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  Vector3 v = WorldToViewportPoint(world);
  return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  Ray r = ScreenPointToRay(screen);
  // z is measured from the camera along its forward axis; the ray starts on the near plane.
  Vector3 eye = transform() ? transform()->position() : Vector3(0.f);
  Vector3 fwd = transform() ? transform()->forward() : Vec::forward;
  float along = glm::dot(r.direction, fwd);
  // Dividing by the forward share makes screen.z a depth, not a length along the ray: with along
  // 0.5, z = 10 goes 20 directions out.
  return eye + r.direction * (along > 1e-6f ? screen.z / along : screen.z);
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
  glm::mat4 inv = glm::inverse(viewProjectionMatrix());
  float nx = screen.x / static_cast<float>(pixelWidth()) * 2.f - 1.f;
  float ny = screen.y / static_cast<float>(pixelHeight()) * 2.f - 1.f;
  // Clip depth runs from -1 to 1 in this projection, so these are the pixel's points on the near
  // and far planes.
  Vector4 nearP = inv * Vector4(nx, ny, -1.f, 1.f);
  Vector4 farP = inv * Vector4(nx, ny, 1.f, 1.f);
  Vector3 a = Vector3(nearP) / nearP.w, b = Vector3(farP) / farP.w;
  return Ray(a, b - a);
}

}  // namespace engine
