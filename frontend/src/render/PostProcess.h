// The arena's offscreen targets and the soft neon glow: the scene draws colour and a glow
// buffer, the glow is blurred at quarter and eighth size and added back over the colour.
#pragma once
#include "engine/Math.h"
#include "gl/GL.h"

namespace frontend {

class PostProcess {
 public:
  PostProcess() = default;
  ~PostProcess();
  PostProcess(const PostProcess&) = delete;
  PostProcess& operator=(const PostProcess&) = delete;

  bool Init();
  // Binds the arena targets at this size (made or remade as needed). False when the
  // driver refuses them: the arena then draws straight to the window, without glow.
  bool BeginScene(int width, int height);
  // The background, bottom to top, painted where the arena drew nothing solid.
  void SetSky(engine::Color bottom, engine::Color horizon, engine::Color top) {
    const engine::Color c[3] = {bottom, horizon, top};
    for (int i = 0; i < 3; ++i) {
      sky_[i][0] = c[i].r;
      sky_[i][1] = c[i].g;
      sky_[i][2] = c[i].b;
    }
  }
  // Blurs the glow and composes the frame into the window's framebuffer at its size (an
  // arena drawn smaller is stretched in the same pass).
  void Compose(int windowWidth, int windowHeight);
  bool available() const { return ok_; }
  // Plain: the arena draws colour only and is copied to the window as it is (no glow, no
  // sky), for renderers that cannot afford the glow passes. A plain arena has no glow
  // buffer, targets or programs: a software renderer keeps them in the process's memory.
  void SetPlain(bool on);
  bool plain() const { return plain_; }

  // A fullscreen triangle for any pass.
  void DrawFullscreen();

 private:
  struct Target {
    GLuint fbo = 0, tex = 0;
    int w = 0, h = 0;
  };
  bool MakeTarget(Target& t, int w, int h);
  void FreeTarget(Target& t);
  void FreeAll();
  bool BuildGlowPrograms();
  void Blur(Target& src, Target& tmp);

  bool ok_ = false;
  int width_ = 0, height_ = 0;
  GLuint sceneFbo_ = 0, colorTex_ = 0, glowTex_ = 0, depthRb_ = 0;
  Target quarter_, quarterTmp_, eighth_, eighthTmp_;
  bool plain_ = false;
  GLuint vao_ = 0;
  GLuint downProgram_ = 0, blurProgram_ = 0, combineProgram_ = 0, composeProgram_ = 0, copyProgram_ = 0;
  GLint uDownTexel_ = -1, uBlurDir_ = -1, uSkyBottom_ = -1, uSkyHorizon_ = -1, uSkyTop_ = -1;
  float sky_[3][3] = {};
};

}  // namespace frontend
