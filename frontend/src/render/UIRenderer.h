// Draws the engine's UI model: canvases back to front, images (colour, alpha, fill, the
// named shapes), texts from the atlas, control feedback and the selection highlight, all
// in one batch; the same batcher draws world-space canvases inside the arena.
#pragma once
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/UI.h"
#include "gl/GL.h"
#include "render/Mat4.h"
#include "render/TextAtlas.h"

namespace frontend {

// A short message over everything (where a screenshot went).
struct Toast {
  std::string text;
  double until = 0;  // wall-clock seconds
};

class UIRenderer {
 public:
  UIRenderer() = default;
  ~UIRenderer();
  UIRenderer(const UIRenderer&) = delete;
  UIRenderer& operator=(const UIRenderer&) = delete;

  bool Init();
  // The arena's current colour: rims, halos and the selection highlight take it.
  void SetArenaColour(engine::Color c) { arena_ = c; }

  // Screen-space canvases' items (world-space ones are skipped), in pixels.
  void DrawOverlay(const std::vector<engine::UIDrawItem>& items, int width, int height, TextAtlas& atlas,
                   double wallTime, const Toast* toast);
  // In-world UI, gathered during the arena pass and drawn in one batch into the arena's
  // targets (colour and glow), depth-tested against the scene.
  void BeginWorld() { vertices_.clear(); }
  // A world-space canvas: `canvasToWorld` takes its canvas units to world space.
  void AddWorldCanvas(const std::vector<engine::UIDrawItem>& items, const engine::Canvas& canvas,
                      const Mat4& canvasToWorld, TextAtlas& atlas);
  // An in-world text at its object's (posed) world matrix.
  void AddWorldText(const engine::TextMesh& text, const Mat4& world, TextAtlas& atlas);
  void FlushWorld(const Mat4& viewProj, TextAtlas& atlas);

  struct Vertex {
    float x, y, z;       // pixels, or world units for in-world UI
    float u, v;          // atlas coordinates (texts)
    float lx, ly;        // 0..1 across the rectangle, y up
    float r, g, b, a;
    float mode, p0, p1, p2;        // shape and its parameters
    float fill, origin, cw, amount;  // fill method (0 none), origin, clockwise, amount
    float w, h;          // the rectangle's size in pixels (shapes keep their proportions)
  };

 private:
  void AddItem(const engine::UIDrawItem& item, float unitScale, TextAtlas& atlas, double time);
  void AddRect(const engine::Rect& r, engine::Color c, float mode, float p0 = 0, float p1 = 0, float p2 = 0,
               const float* fill = nullptr);
  void AddText(const engine::Text& text, const engine::Rect& rect, engine::Color c, float unitScale, TextAtlas& atlas);
  const TextEntry* Fit(TextKey key, float maxWidth, float maxHeight, TextAtlas& atlas);
  void AddTextQuad(const TextEntry& e, float x, float y, float w, float h, engine::Color c);
  void Flush(const Mat4& transform, GLuint atlasTexture, bool glowTarget);
  void TransformSince(std::size_t first, const Mat4& m);

  GLuint program_ = 0, vao_ = 0, vbo_ = 0;
  GLint uTransform_ = -1, uAtlas_ = -1, uGlow_ = -1, uArena_ = -1;
  engine::Color arena_{0, 0.85f, 1, 1};
  float screenW_ = 1, screenH_ = 1;
  bool worldPass_ = false;
  std::vector<Vertex> vertices_;
  std::unordered_map<std::string, int> fitted_;  // the size each overflowing text was drawn at
};

}  // namespace frontend
