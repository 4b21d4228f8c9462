#pragma once
// Anything whose see-through amount a fade can change: the interface's pictures and texts implement
// it next to Component, and Tween::FadeTo finds them by dynamic_cast over an object's components.
// An object with none fades nothing and comes to no harm.
namespace engine {

class Fadeable {
 public:
  virtual ~Fadeable() = default;
  virtual float GetAlpha() const = 0;  // 0 = invisible, 1 = opaque
  virtual void SetAlpha(float alpha) = 0;
};

}  // namespace engine
