// Offscreen arena targets, glow blur and the final composition (glow added over the
// colour, a slight vignette). Sized for the software renderer: only two full-size passes.
#include "render/PostProcess.h"

#include "engine/Debug.h"

namespace frontend {

namespace {

// Renders the arena into offscreen textures and puts the finished picture into the window.
// BeginScene binds the targets, the caller draws the scene, and Compose reads the result back, so
// a frame needs the calls in that order. With the glow on, Compose shrinks the glow buffer to a
// quarter and an eighth, blurs both, sums them and lays that sum and the sky over the arena; in
// plain mode it just copies the colour. Targets survive between frames until the size or the mode
// changes. A current GL context is needed throughout, in the destructor too.
constexpr const char* kFullscreenVertex = R"(#version 330 core
out vec2 vUV;
void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
  vUV = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Four bilinear taps cover a 4x4 block: a quarter-size copy in one pass.
constexpr const char* kDownFragment = R"(#version 330 core
in vec2 vUV;
uniform sampler2D uSrc;
uniform vec2 uTexel;
out vec4 oColor;
void main() {
  vec4 s = texture(uSrc, vUV + uTexel * vec2(-1, -1)) + texture(uSrc, vUV + uTexel * vec2(1, -1)) +
           texture(uSrc, vUV + uTexel * vec2(-1, 1)) + texture(uSrc, vUV + uTexel * vec2(1, 1));
  oColor = s * 0.25;
}
)";

// Nine-tap Gaussian in five bilinear fetches.
constexpr const char* kBlurFragment = R"(#version 330 core
in vec2 vUV;
uniform sampler2D uSrc;
uniform vec2 uDir;
out vec4 oColor;
void main() {
  vec4 c = texture(uSrc, vUV) * 0.2270270;
  c += (texture(uSrc, vUV + uDir * 1.3846154) + texture(uSrc, vUV - uDir * 1.3846154)) * 0.3162162;
  c += (texture(uSrc, vUV + uDir * 3.2307692) + texture(uSrc, vUV - uDir * 3.2307692)) * 0.0702703;
  oColor = c;
}
)";

// Near and far glow into one quarter-size picture, so the full-size pass reads only two.
constexpr const char* kCombineFragment = R"(#version 330 core
in vec2 vUV;
uniform sampler2D uNear;
uniform sampler2D uFar;
out vec4 oColor;
void main() {
  vec3 g = texture(uNear, vUV).rgb * 1.35 + texture(uFar, vUV).rgb * 1.6;
  oColor = vec4(g, 1.0);
}
)";

// The arena as it is, stretched to the window (software quality).
constexpr const char* kCopyFragment = R"(#version 330 core
in vec2 vUV;
uniform sampler2D uSrc;
out vec4 oColor;
void main() { oColor = texture(uSrc, vUV); }
)";

// The scene's colour is added as it is, not multiplied by its alpha; alpha just decides how much
// sky joins it, so a coverage of 0.25 lets in 0.75 of the sky. The vignette multiplies by 1 in the
// middle, by about 0.86 at the middle of an edge (dot is 0.25) and by about 0.73 in a corner (dot
// is 0.5).
constexpr const char* kComposeFragment = R"(#version 330 core
in vec2 vUV;
uniform sampler2D uScene;
uniform sampler2D uGlow;
uniform vec3 uSkyBottom;
uniform vec3 uSkyHorizon;
uniform vec3 uSkyTop;
out vec4 oColor;
void main() {
  vec4 scene = texture(uScene, vUV);
  vec3 glow = texture(uGlow, vUV).rgb;
  // Where nothing solid was drawn (the scene's alpha is coverage) the sky shows.
  float y = vUV.y;
  vec3 sky = y < 0.5 ? mix(uSkyBottom, uSkyHorizon, smoothstep(0.0, 0.5, y)) : mix(uSkyHorizon, uSkyTop, smoothstep(0.5, 1.0, y));
  vec3 c = scene.rgb + sky * (1.0 - clamp(scene.a, 0.0, 1.0)) + glow;
  vec2 q = vUV - 0.5;
  c *= 1.0 - 0.55 * dot(q, q);
  oColor = vec4(min(c, vec3(1.0)), 1.0);
}
)";

}  // namespace

PostProcess::~PostProcess() {
  FreeAll();
  if (vao_) glDeleteVertexArrays(1, &vao_);
  for (GLuint p : {downProgram_, blurProgram_, combineProgram_, composeProgram_, copyProgram_})
    if (p) glDeleteProgram(p);
}

// The vertex array stays empty because the vertex shader works from gl_VertexID, but a core
// profile refuses to draw without one bound. The copy program is built in both modes, since
// BeginScene insists on it and SetPlain may switch later.
bool PostProcess::Init() {
  glGenVertexArrays(1, &vao_);
  copyProgram_ = gl::BuildProgram("copy", kFullscreenVertex, kCopyFragment);
  return copyProgram_ && (plain_ || BuildGlowPrograms());
}

// Called from Init and again from BeginScene, so a renderer that started plain builds these on its
// first glowing frame. composeProgram_ is the mark that the set is complete.
bool PostProcess::BuildGlowPrograms() {
  if (composeProgram_) return true;
  downProgram_ = gl::BuildProgram("glow-down", kFullscreenVertex, kDownFragment);
  blurProgram_ = gl::BuildProgram("glow-blur", kFullscreenVertex, kBlurFragment);
  combineProgram_ = gl::BuildProgram("glow-combine", kFullscreenVertex, kCombineFragment);
  composeProgram_ = gl::BuildProgram("compose", kFullscreenVertex, kComposeFragment);
  if (!downProgram_ || !blurProgram_ || !combineProgram_ || !composeProgram_) {
    // Half a set is of no use: zeroing the four handles makes the next call start over and keeps
    // the destructor from deleting them twice.
    for (GLuint* p : {&downProgram_, &blurProgram_, &combineProgram_, &composeProgram_}) {
      if (*p) glDeleteProgram(*p);
      *p = 0;
    }
    return false;
  }
  uDownTexel_ = gl::Uniform(downProgram_, "uTexel");
  uSkyBottom_ = gl::Uniform(composeProgram_, "uSkyBottom");
  uSkyHorizon_ = gl::Uniform(composeProgram_, "uSkyHorizon");
  uSkyTop_ = gl::Uniform(composeProgram_, "uSkyTop");
  uBlurDir_ = gl::Uniform(blurProgram_, "uDir");
  // A program remembers its sampler units, so they are set once here. uSrc in the other programs
  // is left at GLSL's initial 0, which is why their input must be bound to texture unit 0.
  glUseProgram(composeProgram_);
  glUniform1i(gl::Uniform(composeProgram_, "uScene"), 0);
  glUniform1i(gl::Uniform(composeProgram_, "uGlow"), 1);
  glUseProgram(combineProgram_);
  glUniform1i(gl::Uniform(combineProgram_, "uNear"), 0);
  glUniform1i(gl::Uniform(combineProgram_, "uFar"), 1);
  glUseProgram(0);
  return true;
}

// FreeAll also zeroes the remembered size, so the next BeginScene sees a change and builds targets
// for the new mode.
void PostProcess::SetPlain(bool on) {
  if (on == plain_) return;
  plain_ = on;
  FreeAll();  // the targets are made again, with or without the glow's
}

// Vertices 0, 1 and 2 land at (-1,-1), (3,-1) and (-1,3) in clip space: one triangle that covers
// the viewport without a diagonal seam. The caller chooses program, target, viewport and textures
// beforehand.
void PostProcess::DrawFullscreen() {
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  gl::CountDraw();
  glBindVertexArray(0);
}

// Sizes below one are raised to one: an arena 6 pixels wide gives 6 / 8 = 0 for the eighth. The
// filter must not be a mipmap one, as no mipmaps exist, and clamping keeps the blur from pulling
// in light from the opposite edge. The new framebuffer is left bound.
bool PostProcess::MakeTarget(Target& t, int w, int h) {
  t.w = w > 0 ? w : 1;
  t.h = h > 0 ? h : 1;
  glGenTextures(1, &t.tex);
  glBindTexture(GL_TEXTURE_2D, t.tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.w, t.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.tex, 0);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void PostProcess::FreeTarget(Target& t) {
  if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
  if (t.tex) glDeleteTextures(1, &t.tex);
  t = {};
}

void PostProcess::FreeAll() {
  if (sceneFbo_) glDeleteFramebuffers(1, &sceneFbo_);
  if (colorTex_) glDeleteTextures(1, &colorTex_);
  if (glowTex_) glDeleteTextures(1, &glowTex_);
  if (depthRb_) glDeleteRenderbuffers(1, &depthRb_);
  sceneFbo_ = colorTex_ = glowTex_ = depthRb_ = 0;
  for (Target* t : {&quarter_, &quarterTmp_, &eighth_, &eighthTmp_}) FreeTarget(*t);
  width_ = height_ = 0;
  ok_ = false;
}

// Remakes everything when the size differs, otherwise just binds. On true, the scene framebuffer
// is bound with its viewport and draw buffers set.
bool PostProcess::BeginScene(int width, int height) {
  if (!copyProgram_ || (!plain_ && !BuildGlowPrograms())) return false;
  if (width != width_ || height != height_) {
    FreeAll();
    width_ = width;
    height_ = height;
    auto colourTexture = [&](GLuint& tex) {
      glGenTextures(1, &tex);
      glBindTexture(GL_TEXTURE_2D, tex);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    };
    colourTexture(colorTex_);
    if (!plain_) colourTexture(glowTex_);
    glGenRenderbuffers(1, &depthRb_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &sceneFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTex_, 0);
    if (!plain_) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, glowTex_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
    ok_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The small glow targets are made only if the scene framebuffer is complete, and the chain
    // stops at the first refusal.
    ok_ = ok_ && (plain_ || (MakeTarget(quarter_, width / 4, height / 4) &&
                             MakeTarget(quarterTmp_, width / 4, height / 4) && MakeTarget(eighth_, width / 8, height / 8) &&
                             MakeTarget(eighthTmp_, width / 8, height / 8)));
    // The refused size stays in width_ and height_, so later frames at that size return false at
    // once instead of allocating again and repeating the warning.
    if (!ok_) {
      engine::Debug::LogWarning("Window: offscreen targets refused; drawing without glow");
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      return false;
    }
  }
  if (!ok_) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
  const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
  glDrawBuffers(plain_ ? 1 : 2, buffers);
  glViewport(0, 0, width, height);
  return true;
}

// Across from src into tmp, then down from tmp back into src, because a texture cannot be read
// while it is drawn to. The result ends in src and tmp holds scratch; both must have the same
// size.
void PostProcess::Blur(Target& src, Target& tmp) {
  glUseProgram(blurProgram_);
  glBindFramebuffer(GL_FRAMEBUFFER, tmp.fbo);
  glViewport(0, 0, tmp.w, tmp.h);
  glBindTexture(GL_TEXTURE_2D, src.tex);
  glUniform2f(uBlurDir_, 1.f / static_cast<float>(src.w), 0);
  DrawFullscreen();
  glBindFramebuffer(GL_FRAMEBUFFER, src.fbo);
  glBindTexture(GL_TEXTURE_2D, tmp.tex);
  glUniform2f(uBlurDir_, 0, 1.f / static_cast<float>(src.h));
  DrawFullscreen();
}

void PostProcess::Compose(int windowWidth, int windowHeight) {
  if (plain_) {
    // A drawn pass, not a framebuffer blit: a software renderer blits through a more
    // general and slower path.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    glViewport(0, 0, windowWidth, windowHeight);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(copyProgram_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, colorTex_);
    DrawFullscreen();
    return;
  }
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glActiveTexture(GL_TEXTURE0);

  glUseProgram(downProgram_);
  glBindFramebuffer(GL_FRAMEBUFFER, quarter_.fbo);
  glViewport(0, 0, quarter_.w, quarter_.h);
  glBindTexture(GL_TEXTURE_2D, glowTex_);
  // One full-size texel off the centre, each tap falls where four texels meet, so four taps
  // average sixteen texels.
  glUniform2f(uDownTexel_, 1.f / static_cast<float>(width_), 1.f / static_cast<float>(height_));
  DrawFullscreen();
  Blur(quarter_, quarterTmp_);

  glUseProgram(downProgram_);
  glBindFramebuffer(GL_FRAMEBUFFER, eighth_.fbo);
  glViewport(0, 0, eighth_.w, eighth_.h);
  glBindTexture(GL_TEXTURE_2D, quarter_.tex);
  // From quarter to eighth a pixel covers just 2x2 texels, so half a texel puts each tap on one
  // texel's centre.
  glUniform2f(uDownTexel_, 0.5f / static_cast<float>(quarter_.w), 0.5f / static_cast<float>(quarter_.h));
  DrawFullscreen();
  Blur(eighth_, eighthTmp_);
  // Repeating the blur widens it by about 1.4 times, giving the far glow its softer spread.
  Blur(eighth_, eighthTmp_);

  glUseProgram(combineProgram_);
  // The sum goes into quarterTmp_, whose blur scratch is finished with, because quarter_ is being
  // read here.
  glBindFramebuffer(GL_FRAMEBUFFER, quarterTmp_.fbo);
  glViewport(0, 0, quarterTmp_.w, quarterTmp_.h);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, quarter_.tex);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, eighth_.tex);
  DrawFullscreen();

  // One full-size pass: the arena (stretched when drawn smaller), the sky and the glow.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDrawBuffer(GL_BACK);
  glViewport(0, 0, windowWidth, windowHeight);
  glUseProgram(composeProgram_);
  glUniform3fv(uSkyBottom_, 1, sky_[0]);
  glUniform3fv(uSkyHorizon_, 1, sky_[1]);
  glUniform3fv(uSkyTop_, 1, sky_[2]);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, colorTex_);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, quarterTmp_.tex);
  DrawFullscreen();
  // Leaves unit 0 active, since later texture binds may assume it.
  glActiveTexture(GL_TEXTURE0);
}

}  // namespace frontend
