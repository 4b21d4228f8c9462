#pragma once
// Rain, snow and wheel smoke: particles simulated on the CPU in world space, emitted around the
// object (so rain follows the bus), drawn by the renderer as camera-facing quads. They run while
// the object is active and vanish when it is switched off.
#include <cstdint>
#include <vector>

#include "engine/core/Behaviour.h"

namespace engine {

enum class ParticlePreset { Rain, Snow, WheelSmoke };

struct Particle {
  Vector3 position{0.f};
  Vector3 velocity{0.f};
  float age = 0.f;
  float lifetime = 1.f;
  float size = 0.1f;
};

// The tunable part of an effect, copied with it.
struct ParticleSettings {
  ParticlePreset preset = ParticlePreset::WheelSmoke;
  float emissionRate = 20.f;  // particles a second while playing
  int maxParticles = 500;
  float startLifetime = 1.f;
  float startSpeed = 1.f;
  Vector3 startDirection{0, 1, 0};  // in the object's frame
  float spread = 0.3f;              // random part of the start velocity, relative to startSpeed
  float startSize = 0.3f;
  float sizeGrowth = 0.f;           // metres a second
  float stretch = 1.f;              // height over width of each quad (rain streaks are tall)
  Color startColor = Color::white();
  float endAlpha = 1.f;             // alpha at the end of a particle's life
  Vector3 gravity{0.f};
  Vector3 shapeBox{0.f};            // emission volume around the object (full size, object frame)
  Vector3 shapeOffset{0.f};
  bool worldAligned = false;        // weather falls straight down whatever the object's heading
  bool playOnAwake = true;
};

class ParticleEffect : public Behaviour, public ParticleSettings {
  BUSGAME_COMPONENT(ParticleEffect)
 public:
  explicit ParticleEffect(ParticlePreset preset = ParticlePreset::WheelSmoke);
  ParticleEffect(const ParticleEffect& o);
  ~ParticleEffect() override;
  void ApplyPreset(ParticlePreset preset);

  static const std::vector<ParticleEffect*>& All();  // live ones (renderer side)

  void Play();
  void Stop();   // no new particles; those in the air finish
  void Clear();
  bool isPlaying() const { return playing_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  Color ColorAt(const Particle& p) const;

  // Advances by dt (the engine calls it from Update with the scaled frame time).
  void Simulate(float dt);

  void Awake() override;
  void Update() override;
  void OnDisable() override;

 private:
  float Rand01();
  std::vector<Particle> particles_;
  float owed_ = 0.f;
  bool playing_ = false;
  uint32_t rng_ = 0x9E3779B9u;
};

}  // namespace engine
