// What the front end draws: cameras, lights, shared materials, meshes and renderers,
// particle systems and in-world texts. The engine only holds and simulates this data.
//
// Coordinates are the engine's left-handed space (x right, y up, z forward). Mesh
// triangles are listed so that Cross(b - a, c - a) points out of the surface.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace engine {

// Anchor of a text block relative to its position (in-world texts and UI texts alike).
enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight
};

// --- Materials ---------------------------------------------------------------------------
struct Shader {
  // A stable identifier for a property name ("_color" → the same id on every call and run).
  static int PropertyToID(std::string_view name);
};

// Shared by every renderer that holds it: changing a shared material recolours them all.
class Material {
 public:
  explicit Material(std::string name = "Material", Color color = Color::white(), std::string shader = "Standard");
  Material(const Material&) = default;
  Material& operator=(const Material&) = default;

  std::string name;
  // A hint for the front end: "Standard" (lit), "Unlit", "Emissive" (glows in its colour).
  std::string shader;

  // The main colour, property "_color".
  Color color() const { return GetColor(ColorId()); }
  void SetColor(Color c) { SetColor(ColorId(), c); }
  // Missing colour properties read as (0, 0, 0, 0); missing floats as 0.
  Color GetColor(int propertyId) const;
  void SetColor(int propertyId, Color c);
  float GetFloat(int propertyId) const;
  void SetFloat(int propertyId, float v);
  bool HasProperty(int propertyId) const;

  // Bumped by every change, so a renderer can cache what it uploaded.
  std::uint64_t version() const { return version_; }
  static int ColorId();  // Shader::PropertyToID("_color")

 private:
  std::map<int, Color> colors_;
  std::map<int, float> floats_;
  std::uint64_t version_ = 0;
};

// --- Meshes ------------------------------------------------------------------------------
enum class PrimitiveType { Cube, Sphere, Capsule, Cylinder, Plane, Quad, Custom };

// Triangle list geometry. Primitives are centred on the origin: cube 1 × 1 × 1, sphere of
// diameter 1, capsule and cylinder 1 wide and 2 tall along y, plane 10 × 10 facing +y,
// quad 1 × 1 facing -z (toward a camera looking along +z).
struct Mesh {
  std::string name;
  PrimitiveType primitive = PrimitiveType::Custom;
  std::vector<Vector3> vertices;
  std::vector<Vector3> normals;
  std::vector<Vector2> uv;
  std::vector<std::uint32_t> indices;  // three per triangle

  // One shared, immutable instance per kind, built on first use (any thread).
  static std::shared_ptr<const Mesh> Primitive(PrimitiveType type);
  // The box around the vertices (centre, half extents).
  void GetBounds(Vector3* center, Vector3* extents) const;
};

// --- Renderers ---------------------------------------------------------------------------
class RenderingSystem;

// Base of everything drawn with a mesh and materials.
// As a tween target its colour is the main colour of its own material instance.
class Renderer : public Component, public ColorTarget {
 public:
  ~Renderer() override;
  // The first shared material (nullptr when none).
  std::shared_ptr<Material> sharedMaterial() const;
  void SetSharedMaterial(std::shared_ptr<Material> m);
  const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
  void SetSharedMaterials(std::vector<std::shared_ptr<Material>> ms);
  // This renderer's own copy of its first material, made on first use (named "<name> (Instance)"),
  // so changing it recolours only this renderer. With no material a white one is made.
  std::shared_ptr<Material> material();
  // Own copies of every material, as material() does for the first.
  const std::vector<std::shared_ptr<Material>>& materials();
  void SetMaterials(std::vector<std::shared_ptr<Material>> ms) { SetSharedMaterials(std::move(ms)); }

  bool castShadows = true;
  bool receiveShadows = true;
  // Rendered only when visible: the component enabled and its object active.
  bool isVisible() const { return isActiveAndEnabled(); }

  Color GetTweenColor() const override;
  void SetTweenColor(Color c) override;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class RenderingSystem;
  std::vector<std::shared_ptr<Material>> materials_;
  std::vector<bool> instanced_;  // per slot: the material is this renderer's own copy
  RenderingSystem* system_ = nullptr;
};

class MeshRenderer : public Renderer {
 public:
  MeshRenderer() = default;
  explicit MeshRenderer(PrimitiveType type, std::shared_ptr<Material> m = nullptr);
  std::shared_ptr<const Mesh> mesh() const { return mesh_; }
  void SetMesh(std::shared_ptr<const Mesh> m) { mesh_ = std::move(m); }
  void SetPrimitive(PrimitiveType type) { mesh_ = Mesh::Primitive(type); }

 private:
  std::shared_ptr<const Mesh> mesh_;
};

// A mesh posed by the animator of its rig (the nearest Animator up the hierarchy). Garments
// swap the mesh and the materials.
class SkinnedMeshRenderer : public Renderer {
 public:
  std::shared_ptr<const Mesh> sharedMesh() const { return mesh_; }
  void SetSharedMesh(std::shared_ptr<const Mesh> m) { mesh_ = std::move(m); }

 private:
  std::shared_ptr<const Mesh> mesh_;
};

// --- Cameras and lights ------------------------------------------------------------------
enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera : public Component {
 public:
  ~Camera() override;
  float fieldOfView() const { return fieldOfView_; }  // vertical, degrees
  void SetFieldOfView(float deg) { fieldOfView_ = deg; }
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.f;
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  Color backgroundColor{0.02f, 0.02f, 0.05f, 1};
  float depth = 0;           // cameras draw in increasing depth
  int cullingMask = ~0;      // layers drawn
  Rect rect{0, 0, 1, 1};     // viewport, normalised
  // Added to the camera's world position when drawing (camera shake), never to its transform.
  Vector3 renderOffset{};

  // The first enabled camera tagged "MainCamera" in the current world, or nullptr.
  static Camera* main();
  // Enabled cameras of the current world, by depth (ties in registration order).
  static std::vector<Camera*> allCameras();

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class RenderingSystem;
  float fieldOfView_ = 60.f;
  RenderingSystem* system_ = nullptr;
};

enum class LightType { Directional, Point, Spot };

class Light : public Component, public ColorTarget {
 public:
  ~Light() override;
  LightType type = LightType::Directional;  // directional lights shine along the transform's forward
  Color color() const { return color_; }
  void SetColor(Color c) { color_ = c; }
  float intensity = 1.f;
  float range = 10.f;      // point and spot
  float spotAngle = 30.f;  // degrees

  Color GetTweenColor() const override { return color_; }
  void SetTweenColor(Color c) override { color_ = c; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class RenderingSystem;
  Color color_ = Color::white();
  RenderingSystem* system_ = nullptr;
};

// --- Particles ---------------------------------------------------------------------------
enum class ParticleSimulationSpace { Local, World };
enum class ParticleShape { Sphere, Cone, Box };

// Particles drawn as camera-facing billboards. Simulated headless in scaled game time
// (LateFrame), from a seeded generator of its own so runs repeat.
class ParticleSystem : public Component {
 public:
  struct Particle {
    Vector3 position;   // in the simulation space
    Vector3 velocity;
    Color color;
    float size = 0.1f;
    float lifetime = 1;  // total
    float age = 0;
  };
  struct MainModule {
    float duration = 5;          // one emission cycle
    bool loop = true;
    float startLifetime = 1;
    float startSpeed = 5;
    float startSize = 0.1f;
    Color startColor = Color::white();
    float gravityModifier = 0;   // times the world's gravity
    int maxParticles = 1000;
    bool playOnAwake = true;     // plays whenever its object becomes active
    ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;
  };
  struct Burst { float time = 0; int count = 10; };
  struct EmissionModule {
    bool enabled = true;
    float rateOverTime = 10;  // particles per second while emitting
    std::vector<Burst> bursts;  // per cycle, at their time
  };
  struct ShapeModule {
    ParticleShape shape = ParticleShape::Cone;
    float radius = 1;       // sphere and the cone's base
    float angle = 25;       // cone half angle, degrees; the cone opens along local +z
    Vector3 boxSize{1, 1, 1};
  };

  ParticleSystem();
  ~ParticleSystem() override;
  MainModule main;
  EmissionModule emission;
  ShapeModule shape;

  // Play restarts a stopped system (and its child systems); Stop ends emission and lets
  // the particles alive finish (or clears them with clear = true).
  void Play(bool withChildren = true);
  void Stop(bool withChildren = true, bool clear = false);
  void Pause(bool withChildren = true);
  void Clear(bool withChildren = true);
  void Emit(int count);
  // Advances by dt seconds (what the frame does; also useful for tests and previews).
  void Simulate(float dt);
  bool isPlaying() const { return playing_ && !paused_; }
  bool isPaused() const { return paused_; }
  bool isEmitting() const;
  bool isStopped() const { return !playing_ && live_.count() == 0; }
  int particleCount() const { return static_cast<int>(live_.count()); }
  // The particles alive, oldest first (made from the columns below when asked).
  const std::vector<Particle>& particles() const;
  // A particle's position in world space, whatever the simulation space.
  Vector3 WorldPosition(const Particle& p) const;
  float time() const { return time_; }  // within the current cycle
  void SetRandomSeed(std::uint32_t seed) { rng_ = seed ? seed : 1u; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class RenderingSystem;
  void EmitOne();
  float Random01();
  void ClearParticles();
  // The particles alive, one column a field, so a frame's motion runs over plain arrays.
  // Entries before `first` have run out; they are dropped in bulk now and then.
  struct Columns {
    std::vector<float> px, py, pz, vx, vy, vz, size, lifetime, age;
    std::vector<Color> color;
    std::size_t first = 0;
    std::size_t count() const { return age.size() - first; }
    std::array<std::vector<float>*, 9> floats() { return {&px, &py, &pz, &vx, &vy, &vz, &size, &lifetime, &age}; }
  } live_;
  mutable std::vector<Particle> view_;
  mutable bool viewStale_ = false;
  bool playing_ = false;
  bool paused_ = false;
  float time_ = 0;
  float emitDebt_ = 0;
  std::uint32_t rng_;
  RenderingSystem* system_ = nullptr;
};

// --- In-world text -----------------------------------------------------------------------
// Setting a different string emits {"ev":"text","object":<object name>,"value":<text>}.
class TextMesh : public Component, public ColorTarget {
 public:
  ~TextMesh() override;
  const std::string& text() const { return text_; }
  void SetText(std::string t);
  Color color = Color::white();
  int fontSize = 48;
  float characterSize = 0.05f;  // world units per font pixel
  TextAnchor anchor = TextAnchor::MiddleCenter;
  bool bold = false;

  Color GetTweenColor() const override { return color; }
  void SetTweenColor(Color c) override { color = c; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class RenderingSystem;
  std::string text_;
  RenderingSystem* system_ = nullptr;
};

// --- The subsystem -----------------------------------------------------------------------
// One per world. Keeps the enabled drawables in registration order for the front end and
// runs the particle simulation after tweens.
class RenderingSystem final : public EngineSystem {
 public:
  explicit RenderingSystem(World& world);
  ~RenderingSystem() override;
  void LateFrame(float dt) override;

  const std::vector<Renderer*>& renderers() const { return renderers_; }
  const std::vector<Camera*>& cameras() const { return cameras_; }
  const std::vector<Light*>& lights() const { return lights_; }
  const std::vector<ParticleSystem*>& particleSystems() const { return particles_; }
  const std::vector<TextMesh*>& textMeshes() const { return texts_; }

  // Registration, done by the components themselves.
  void Add(Renderer& r);
  void Remove(Renderer& r);
  void Add(Camera& c);
  void Remove(Camera& c);
  void Add(Light& l);
  void Remove(Light& l);
  void Add(ParticleSystem& p);
  void Remove(ParticleSystem& p);
  void Add(TextMesh& t);
  void Remove(TextMesh& t);

 private:
  World& world_;
  std::vector<Renderer*> renderers_;
  std::vector<Camera*> cameras_;
  std::vector<Light*> lights_;
  std::vector<ParticleSystem*> particles_;
  std::vector<TextMesh*> texts_;
};

}  // namespace engine
