/*
 * Keeps a list of live effects for the renderer and steps each one's particles on the CPU. Update
 * passes the frame time to Simulate, which ages and moves the particles in the air and then, while
 * playing, emits new ones from the settings a preset filled in. Fractions of a particle carry over
 * between steps in owed_. Random numbers come from a per-effect state that must not be zero, which
 * Awake ensures.
 */
#include "engine/render/ParticleEffect.h"

#include <algorithm>

#include "engine/core/Time.h"

namespace engine {

namespace {
std::vector<ParticleEffect*>& Registry() {
  static std::vector<ParticleEffect*> all;
  return all;
}
}  // namespace

ParticleEffect::ParticleEffect(ParticlePreset p) {
  ApplyPreset(p);
  Registry().push_back(this);
}

// The copy starts with no particles and nothing owed. An odd multiplier plus one can never give
// back the same state, so its random sequence starts elsewhere than the source's.
ParticleEffect::ParticleEffect(const ParticleEffect& o)
    : Behaviour(o), ParticleSettings(o), playing_(o.playing_), rng_(o.rng_ * 2654435761u + 1u) {
  Registry().push_back(this);
}

ParticleEffect::~ParticleEffect() {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

const std::vector<ParticleEffect*>& ParticleEffect::All() { return Registry(); }

void ParticleEffect::ApplyPreset(ParticlePreset p) {
  preset = p;
  switch (p) {
    case ParticlePreset::Rain:
      emissionRate = 900.f;
      // About emissionRate times startLifetime particles are in the air at once: 1080 for rain,
      // 1800 for snow, 42 for smoke, each under its cap.
      maxParticles = 1500;
      startLifetime = 1.2f;
      startSpeed = 14.f;
      startDirection = {0.05f, -1.f, 0.f};
      spread = 0.05f;
      startSize = 0.025f;
      stretch = 22.f;
      sizeGrowth = 0.f;
      startColor = {0.75f, 0.8f, 0.9f, 0.55f};
      endAlpha = 0.55f;
      gravity = {0.f, -4.f, 0.f};
      shapeBox = {36.f, 0.f, 36.f};
      shapeOffset = {0.f, 14.f, 6.f};
      worldAligned = true;
      break;
    case ParticlePreset::Snow:
      emissionRate = 300.f;
      maxParticles = 2000;
      startLifetime = 6.f;
      startSpeed = 1.6f;
      startDirection = {0.f, -1.f, 0.f};
      spread = 0.6f;
      startSize = 0.09f;
      stretch = 1.f;
      sizeGrowth = 0.f;
      startColor = {1.f, 1.f, 1.f, 0.9f};
      endAlpha = 0.9f;
      gravity = {0.f, -0.1f, 0.f};
      shapeBox = {36.f, 0.f, 36.f};
      shapeOffset = {0.f, 10.f, 6.f};
      worldAligned = true;
      break;
    case ParticlePreset::WheelSmoke:
      emissionRate = 30.f;
      maxParticles = 120;
      startLifetime = 1.4f;
      startSpeed = 0.8f;
      startDirection = {0.f, 1.f, -0.5f};
      spread = 0.5f;
      startSize = 0.3f;
      stretch = 1.f;
      sizeGrowth = 1.2f;
      startColor = {0.85f, 0.85f, 0.85f, 0.6f};
      endAlpha = 0.f;
      gravity = {0.f, 0.3f, 0.f};
      shapeBox = {0.2f, 0.f, 0.2f};
      shapeOffset = {0.f, 0.f, 0.f};
      worldAligned = false;
      break;
  }
}

float ParticleEffect::Rand01() {
  // xorshift32: the visuals keep their own sequence so they never disturb the game's seeded one.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits fit a float exactly, so the result stays below 1.
  return static_cast<float>(rng_ >> 8) / 16777216.f;
}

void ParticleEffect::Play() { playing_ = true; }
void ParticleEffect::Stop() {
  playing_ = false;
  owed_ = 0.f;
}
void ParticleEffect::Clear() {
  particles_.clear();
  owed_ = 0.f;
}

Color ParticleEffect::ColorAt(const Particle& p) const {
  float t = p.lifetime > 0.f ? Mathf::Clamp01(p.age / p.lifetime) : 1.f;
  Color c = startColor;
  c.a = Mathf::LerpUnclamped(startColor.a, endAlpha, t);
  return c;
}

void ParticleEffect::Awake() {
  rng_ ^= static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this) >> 4);
  // Xorshift never leaves zero: every later number would be zero too.
  if (!rng_) rng_ = 1;
  if (playOnAwake) playing_ = true;
}

void ParticleEffect::Update() { Simulate(Time::deltaTime); }

// playing_ is left alone, so emission resumes with the updates.
void ParticleEffect::OnDisable() { Clear(); }

void ParticleEffect::Simulate(float dt) {
  if (dt <= 0.f) return;
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      // The last particle fills the gap and i stays put, so that one is aged in this step too.
      // Order is not kept.
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
    p.size += sizeGrowth * dt;
    ++i;
  }
  if (!playing_) return;
  // Smoke at 30 a second owes 0.5 per 1/60 s step, so one appears every second step.
  owed_ += emissionRate * dt;
  const Transform* t = transform();
  Vector3 dir = Vec::Normalized(startDirection);
  while (owed_ >= 1.f) {
    owed_ -= 1.f;
    // The debt is still paid at the cap, so no burst follows when room returns.
    if (static_cast<int>(particles_.size()) >= maxParticles) continue;
    Particle p;
    Vector3 local = shapeOffset + Vector3((Rand01() - 0.5f) * shapeBox.x, (Rand01() - 0.5f) * shapeBox.y,
                                          (Rand01() - 0.5f) * shapeBox.z);
    // Each axis strays by up to spread either way, before startSpeed scales it.
    Vector3 jitter = Vector3(Rand01() - 0.5f, Rand01() - 0.5f, Rand01() - 0.5f) * (2.f * spread);
    Vector3 v = (dir + jitter) * startSpeed;
    if (worldAligned) {
      p.position = (t ? t->position() : Vector3(0.f)) + local;
      p.velocity = v;
    } else {
      p.position = t ? t->TransformPoint(local) : local;
      p.velocity = t ? t->TransformDirection(v) : v;
    }
    // Lives vary from 0.8 to 1.2 times the setting, so particles emitted together do not vanish
    // together.
    p.lifetime = startLifetime * (0.8f + 0.4f * Rand01());
    p.size = startSize;
    particles_.push_back(p);
  }
}

}  // namespace engine
