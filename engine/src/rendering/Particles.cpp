// Headless particle simulation: emission by rate and bursts, simple ballistic motion,
// lifetimes. Each system has its own seeded generator so a run repeats exactly.
#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Physics.h"
#include "engine/Rendering.h"
#include "engine/Transform.h"

namespace engine {

ParticleSystem::ParticleSystem() {
  // Seeded from the instance id: the same scene built the same way gets the same particles.
  std::uint32_t x = static_cast<std::uint32_t>(InstanceId() * 2654435761u) ^ 0x9E3779B9u;
  rng_ = x ? x : 1u;
}

ParticleSystem::~ParticleSystem() {
  if (system_) system_->Remove(*this);
}

void ParticleSystem::OnEnable() {
  gameObject().world().System<RenderingSystem>().Add(*this);
  if (main.playOnAwake) Play(false);
}

void ParticleSystem::OnDisable() {
  // A hidden effect ends: shown again, it starts afresh.
  playing_ = false;
  paused_ = false;
  particles_.clear();
  if (system_) system_->Remove(*this);
}

void ParticleSystem::OnDestroy() { OnDisable(); }

namespace {
template <class F>
void ForTree(ParticleSystem& self, bool withChildren, F&& f) {
  f(self);
  if (!withChildren) return;
  for (ParticleSystem* p : self.gameObject().GetComponentsInChildren<ParticleSystem>(true))
    if (p != &self) f(*p);
}
}  // namespace

void ParticleSystem::Play(bool withChildren) {
  ForTree(*this, withChildren, [](ParticleSystem& p) {
    if (p.paused_) {
      p.paused_ = false;
      return;
    }
    if (p.playing_) return;
    p.playing_ = true;
    p.time_ = 0;
    p.emitDebt_ = 0;
  });
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
  ForTree(*this, withChildren, [clear](ParticleSystem& p) {
    p.playing_ = false;
    p.paused_ = false;
    if (clear) p.particles_.clear();
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForTree(*this, withChildren, [](ParticleSystem& p) { p.paused_ = true; });
}

void ParticleSystem::Clear(bool withChildren) {
  ForTree(*this, withChildren, [](ParticleSystem& p) { p.particles_.clear(); });
}

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) EmitOne();
}

bool ParticleSystem::isEmitting() const {
  return playing_ && !paused_ && emission.enabled && (main.loop || time_ < main.duration);
}

float ParticleSystem::Random01() {
  // xorshift32
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return static_cast<float>(rng_ >> 8) / 16777216.f;
}

void ParticleSystem::EmitOne() {
  if (static_cast<int>(particles_.size()) >= main.maxParticles) return;
  constexpr float kPi = 3.14159265358979323846f;
  Vector3 pos, dir{0, 0, 1};
  switch (shape.shape) {
    case ParticleShape::Sphere: {
      const float z = 2 * Random01() - 1, phi = 2 * kPi * Random01();
      const float r = std::sqrt(std::max(0.f, 1 - z * z));
      dir = {r * std::cos(phi), r * std::sin(phi), z};
      pos = dir * (shape.radius * std::cbrt(Random01()));
      break;
    }
    case ParticleShape::Cone: {
      // A point on the base disc; the further out, the more its direction leans out.
      const float rho = std::sqrt(Random01()), phi = 2 * kPi * Random01();
      const Vector3 radial{std::cos(phi), std::sin(phi), 0};
      pos = radial * (rho * shape.radius);
      const float lean = shape.angle * rho * kPi / 180.f;
      dir = radial * std::sin(lean) + Vector3{0, 0, std::cos(lean)};
      break;
    }
    case ParticleShape::Box:
      pos = {(Random01() - 0.5f) * shape.boxSize.x, (Random01() - 0.5f) * shape.boxSize.y,
             (Random01() - 0.5f) * shape.boxSize.z};
      break;
  }
  Particle p;
  p.position = pos;
  p.velocity = dir * main.startSpeed;
  if (main.simulationSpace == ParticleSimulationSpace::World) {
    const Transform& t = transform();
    p.position = t.TransformPoint(pos);
    p.velocity = t.rotation() * p.velocity;
  }
  p.color = main.startColor;
  p.size = main.startSize;
  p.lifetime = std::max(main.startLifetime, 1e-4f);
  particles_.push_back(p);
}

Vector3 ParticleSystem::WorldPosition(const Particle& p) const {
  return main.simulationSpace == ParticleSimulationSpace::World ? p.position : transform().TransformPoint(p.position);
}

void ParticleSystem::Simulate(float dt) {
  if (paused_ || !(dt > 0)) return;
  // Age and move what is alive.
  Vector3 g{0, -9.81f, 0};
  if (PhysicsSystem* ps = gameObject().world().FindSystem<PhysicsSystem>()) g = ps->gravity();
  g = g * main.gravityModifier;
  if (main.simulationSpace == ParticleSimulationSpace::Local) g = transform().rotation().inverse() * g;
  // One pass: each particle moves, and the living close up behind the ones that ran out.
  // Worked on a copy and stored whole, once.
  auto out = particles_.begin();
  for (auto it = particles_.begin(); it != particles_.end(); ++it) {
    Particle p = *it;
    p.age += dt;
    p.velocity += g * dt;
    p.position += p.velocity * dt;
    if (p.age >= p.lifetime) continue;
    *out++ = p;
  }
  particles_.erase(out, particles_.end());
  if (!playing_) return;

  // Emit over [time_, time_ + dt), cycle by cycle.
  float left = dt;
  const float duration = std::max(main.duration, 1e-3f);
  while (left > 0) {
    if (!main.loop && time_ >= duration) break;
    const float span = std::min(left, duration - time_);
    const float from = time_, to = time_ + span;
    if (emission.enabled) {
      for (const Burst& b : emission.bursts)
        if (b.time >= from && b.time < to) Emit(b.count);
      emitDebt_ += emission.rateOverTime * span;
      const int n = static_cast<int>(emitDebt_);
      emitDebt_ -= static_cast<float>(n);
      Emit(n);
    }
    time_ = to;
    left -= span;
    if (time_ >= duration && main.loop) time_ = 0;
  }
  // A one-shot effect is over once its cycle has run and its particles are gone.
  if (!main.loop && time_ >= duration && particles_.empty()) playing_ = false;
}

}  // namespace engine
