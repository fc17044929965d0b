// Headless particle simulation: emission by rate and bursts, simple ballistic motion,
// lifetimes. Each system has its own seeded generator so a run repeats exactly.
#include <algorithm>
#include <cmath>
#include <cstring>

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
  ClearParticles();
  if (system_) system_->Remove(*this);
}

void ParticleSystem::OnDestroy() { OnDisable(); }

namespace {
// Four floats at a time; each lane does what one float alone would, to the bit.
using Lanes = float __attribute__((vector_size(16)));
Lanes Load(const float* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void Store(float* p, Lanes v) { std::memcpy(p, &v, sizeof v); }

// v[i] += gdt, then p[i] += v[i] * dt: one axis of a frame's motion.
void MoveAxis(float* p, float* v, float gdt, float dt, std::size_t n) {
  std::size_t i = 0;
  const Lanes g4 = {gdt, gdt, gdt, gdt}, dt4 = {dt, dt, dt, dt};
  for (; i + 4 <= n; i += 4) {
    const Lanes vi = Load(v + i) + g4;
    Store(v + i, vi);
    Store(p + i, Load(p + i) + vi * dt4);
  }
  for (; i < n; ++i) {
    v[i] += gdt;
    p[i] += v[i] * dt;
  }
}

// age[i] += dt; returns how many have then reached their lifetime.
std::size_t Age(float* age, const float* lifetime, float dt, std::size_t n) {
  using Counts = int __attribute__((vector_size(16)));
  std::size_t i = 0;
  const Lanes dt4 = {dt, dt, dt, dt};
  Counts out4 = {0, 0, 0, 0};
  for (; i + 4 <= n; i += 4) {
    const Lanes a = Load(age + i) + dt4;
    Store(age + i, a);
    out4 -= a >= Load(lifetime + i);  // a true lane is -1
  }
  std::size_t out = static_cast<std::size_t>(out4[0] + out4[1] + out4[2] + out4[3]);
  for (; i < n; ++i) {
    age[i] += dt;
    if (age[i] >= lifetime[i]) ++out;
  }
  return out;
}

// Keeps the entries whose keep[i] is set, in order.
template <class T>
void KeepOnly(std::vector<T>& column, const std::vector<unsigned char>& keep) {
  std::size_t out = 0;
  for (std::size_t i = 0; i < column.size(); ++i)
    if (keep[i]) column[out++] = column[i];
  column.resize(out);
}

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
    if (clear) p.ClearParticles();
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForTree(*this, withChildren, [](ParticleSystem& p) { p.paused_ = true; });
}

void ParticleSystem::Clear(bool withChildren) {
  ForTree(*this, withChildren, [](ParticleSystem& p) { p.ClearParticles(); });
}

void ParticleSystem::ClearParticles() {
  for (auto* c : live_.floats()) c->clear();
  live_.color.clear();
  live_.first = 0;
  viewStale_ = true;
}

const std::vector<ParticleSystem::Particle>& ParticleSystem::particles() const {
  if (viewStale_) {
    const std::size_t n = live_.age.size();
    view_.resize(live_.count());
    for (std::size_t i = live_.first; i < n; ++i) {
      Particle& p = view_[i - live_.first];
      p.position = {live_.px[i], live_.py[i], live_.pz[i]};
      p.velocity = {live_.vx[i], live_.vy[i], live_.vz[i]};
      p.color = live_.color[i];
      p.size = live_.size[i];
      p.lifetime = live_.lifetime[i];
      p.age = live_.age[i];
    }
    viewStale_ = false;
  }
  return view_;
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
  if (particleCount() >= main.maxParticles) return;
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
  live_.px.push_back(p.position.x);
  live_.py.push_back(p.position.y);
  live_.pz.push_back(p.position.z);
  live_.vx.push_back(p.velocity.x);
  live_.vy.push_back(p.velocity.y);
  live_.vz.push_back(p.velocity.z);
  live_.color.push_back(p.color);
  live_.size.push_back(p.size);
  live_.lifetime.push_back(p.lifetime);
  live_.age.push_back(p.age);
  viewStale_ = true;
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
  const std::size_t at = live_.first, n = live_.count();
  if (n > 0) {
    const std::size_t ranOut = Age(live_.age.data() + at, live_.lifetime.data() + at, dt, n);
    const Vector3 gdt = g * dt;
    MoveAxis(live_.px.data() + at, live_.vx.data() + at, gdt.x, dt, n);
    MoveAxis(live_.py.data() + at, live_.vy.data() + at, gdt.y, dt, n);
    MoveAxis(live_.pz.data() + at, live_.vz.data() + at, gdt.z, dt, n);
    viewStale_ = true;
    if (ranOut > 0) {
      // The oldest come first, so those that ran out are usually a run at the front.
      auto gone = [&](std::size_t i) { return live_.age[i] >= live_.lifetime[i]; };
      std::size_t front = at;
      while (front < at + n && gone(front)) ++front;
      if (front - at == ranOut) {
        live_.first = front;
      } else {
        std::vector<unsigned char> keep(live_.age.size());
        for (std::size_t k = at; k < keep.size(); ++k) keep[k] = !gone(k);
        for (auto* c : live_.floats()) KeepOnly(*c, keep);
        KeepOnly(live_.color, keep);
        live_.first = 0;
      }
    }
    // Those that ran out go in bulk once they are as many as the living.
    if (live_.first > 0 && live_.first >= live_.count()) {
      const auto cut = static_cast<std::ptrdiff_t>(live_.first);
      for (auto* c : live_.floats()) c->erase(c->begin(), c->begin() + cut);
      live_.color.erase(live_.color.begin(), live_.color.begin() + cut);
      live_.first = 0;
    }
  }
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
  if (!main.loop && time_ >= duration && live_.count() == 0) playing_ = false;
}

}  // namespace engine
