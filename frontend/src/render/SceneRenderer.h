// Draws the arena: every visible renderer instanced by mesh, lit by the directional light
// and the point lights, glowing materials into the glow buffer, fog into the dark, particles
// as billboards, in-world texts and world-space canvases, the first-person arms posed from
// their animator; then the glow pass composes the frame.
#pragma once
#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/Rendering.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "frontend/ArmPose.h"
#include "gl/GL.h"
#include "render/Mat4.h"
#include "render/PostProcess.h"
#include "render/TextAtlas.h"
#include "render/UIRenderer.h"

namespace frontend {

// High: everything, for a GPU (and for pictures). Software: the look kept within what a
// CPU renders in a frame: cheaper surfaces, and the composed arena stretched to the window
// by a plain copy.
enum class Quality { High, Software };

class SceneRenderer {
 public:
  SceneRenderer() = default;
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  bool Init();
  void SetQuality(Quality q);
  Quality quality() const { return quality_; }
  // The fraction of the window's width and height the arena is drawn at (the overlay is
  // always drawn at full size). 1 on real GPUs; less keeps a software renderer in time.
  void SetRenderScale(float scale) { renderScale_ = scale < 0.25f ? 0.25f : (scale > 1 ? 1 : scale); }
  float renderScale() const { return renderScale_; }
  // Leaves the composed arena in the window's framebuffer (bound), ready for the overlay.
  void Draw(engine::World& world, const std::vector<engine::UIDrawItem>& uiItems, int width, int height,
            TextAtlas& atlas, UIRenderer& ui, double time);

 private:
  struct GpuMesh {
    std::weak_ptr<const engine::Mesh> source;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    engine::Vector3 center{}, extents{};  // bounds in the mesh's own space
    bool box = false;                     // every vertex on a corner of those bounds
  };
  struct Instance {
    float model[16];
    float color[4];
    float params[4];  // shading (0 lit, 1 unlit, 2 glowing), spare
  };
  struct Item {
    const GpuMesh* mesh;
    bool mirrored;
    float depth;  // distance from the camera (transparent sorting)
    Instance inst;
    int kind = 0;  // the surface kind, which picks the program
  };

  // Surface kinds: the shading (0 lit, 1 unlit, 2 glowing, 3 glow shell), and on a software
  // renderer lit surfaces with the floor's grid, the point light, both, or light from the
  // corners only, each such kind with a program of its own.
  static constexpr int kShell = 3;
  static constexpr int kLitGrid = 4, kLitPoint = 5, kLitGridPoint = 6, kLitFar = 7, kSurfaceKinds = 8;
  static constexpr float kCornersOnlyBeyond = 4.f;  // world units from the eye
  bool BuildMeshProgram();
  void FreeMeshPrograms();
  // The program that draws that kind of surface: one of its own on a software renderer,
  // else the one that draws them all.
  GLuint ProgramFor(int kind) const;
  // An arena program and where its per-frame uniforms are (-1: the program has none).
  struct ArenaUniforms {
    GLuint program = 0;
    GLint viewProj = -1, eye = -1, lightDir = -1, lightColor = -1, ambient = -1, arena = -1, fogColor = -1,
          fogDensity = -1, time = -1, pointCount = -1;
    GLint pointPos[4] = {-1, -1, -1, -1}, pointColor[4] = {-1, -1, -1, -1};
  };
  static ArenaUniforms LocateUniforms(GLuint program);
  const GpuMesh* Upload(const std::shared_ptr<const engine::Mesh>& mesh);
  const Mat4& WorldMatrix(const engine::Transform& t);
  void CollectLimbs(engine::World& world);

  // One camera's picture: collect what it sees, sort it into draws, draw it.
  void DrawCamera(engine::World& world, engine::Camera& cam, const std::vector<engine::UIDrawItem>& uiItems, int width,
                  int height, TextAtlas& atlas, UIRenderer& ui, double time, bool firstCamera);
  // Where a camera draws (in pixels of the target) and how it sees the world.
  struct CameraView {
    int x = 0, y = 0, width = 1, height = 1;
    engine::Vector3 eye{};
    Mat4 viewProj;
  };
  // The frame's light: the first directional light (the sun), whose colour is also the
  // arena's (the game recolours it), and up to four other lights.
  struct FrameLights {
    engine::Vector3 sunDirection{0.3f, -0.8f, 0.5f};
    engine::Color sunColour{0.5f, 0.5f, 0.6f, 1};
    engine::Color arena{0, 0.8f, 1, 1};
    std::vector<const engine::Light*> points;
  };
  CameraView ViewOf(engine::Camera& cam, int width, int height);
  FrameLights CollectLights(engine::RenderingSystem* rs);
  // Clears the camera's part of the target; the first camera also sets the sky.
  void ClearView(const engine::Camera& cam, const CameraView& view, engine::Color arena, UIRenderer& ui, bool firstCamera);
  // Every renderer the camera sees, as items in opaque_, additive_ or blended_ (and, on a
  // software renderer, the glowing ones whole in haloSources_).
  void CollectItems(engine::RenderingSystem* rs, const engine::Camera& cam, engine::Vector3 eye, const FrameLights& lights);
  // On a software renderer, the kinds of a lit surface (kind 0) without and with the point
  // light on it: the floor's grid, or the corners' light only when it is far from the eye.
  static void LitKinds(const GpuMesh& g, const Mat4& world, engine::Vector3 centre, engine::Color colour,
                       engine::Vector3 eye, int* plainKind, int* pointKind);
  void SortItems();
  void SortBatches(std::vector<Item>& items, bool backToFront) const;
  void SetArenaUniforms(const CameraView& view, const FrameLights& lights, engine::Color fog, double time);
  void DrawOpaque(const CameraView& view, const FrameLights& lights, engine::Color fog, double time);
  // In-world texts and world-space canvases.
  void DrawWorldUi(engine::RenderingSystem* rs, const engine::Camera& cam, const std::vector<engine::UIDrawItem>& uiItems,
                   const Mat4& viewProj, TextAtlas& atlas, UIRenderer& ui);
  // Particles, then glowing and see-through things.
  void DrawSeeThrough(engine::World& world, const engine::Camera& cam, const CameraView& view);
  // A long opaque box (the track, a wall) as stretches along its length, short near the
  // eye; the stretch the point light reaches gets pointKind, the others plainKind. Other
  // meshes and short boxes are added whole. `reach`: the half lengths of the mesh's axes
  // in the world.
  void SplitLongBox(const Item& item, const Mat4& world, engine::Vector3 reach, engine::Vector3 eye, bool lightNear,
                    engine::Vector3 lightPos, float lightRange, int plainKind, int pointKind, std::vector<Item>& out);
  // Items sorted by SortBatches, one instanced draw per run of the same mesh and program.
  void DrawBatches(const std::vector<Item>& items);
  void DrawHalos();
  void DrawParticles(engine::World& world, const engine::Camera& cam, const Mat4& viewProj, engine::Vector3 eye);

  GLuint meshProgram_ = 0, particleProgram_ = 0;
  std::array<GLuint, kSurfaceKinds> kindPrograms_{};
  std::vector<ArenaUniforms> arenaPrograms_;  // each built arena program once
  GLuint instanceVbo_ = 0, particleVao_ = 0, particleVbo_ = 0;
  std::unordered_map<const engine::Mesh*, GpuMesh> meshes_;
  std::unordered_map<const engine::Transform*, Mat4> worldCache_;
  std::unordered_map<const engine::Transform*, LimbOffset> limbs_;
  std::vector<Item> opaque_, additive_, blended_, halos_;
  std::vector<Item> haloSources_;  // glowing objects whole (software quality)
  std::vector<float> particleData_;
  PostProcess post_;
  float renderScale_ = 1;
  Quality quality_ = Quality::High;
};

}  // namespace frontend
