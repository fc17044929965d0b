
in vec3 vWorld; in vec3 vNormal; in vec3 vShade; in vec4 vLight; in vec3 vCorner;
flat in vec3 vBase; flat in float vAlpha;
uniform vec3 uEye;
uniform vec3 uArena;
uniform vec4 uPointPos[4];
uniform vec3 uPointColor[4];
layout(location = 0) out vec4 oColor;
layout(location = 1) out vec4 oGlow;

void main() {
#ifdef CORNERS
  oColor = vec4(vCorner, vAlpha);
  oGlow = vec4(0.0);
  return;
#endif
  vec3 toEye = uEye - vWorld;
  float ndv = max(dot(vNormal, toEye) * inversesqrt(max(dot(toEye, toEye), 1e-8)), 0.0);
#ifdef SHELL
  oColor = vec4(vShade, vAlpha * ndv * ndv);
#else
  // The eye's own light and the rim in the arena colour (vLight: their falloffs, the
  // grid's and what the fog leaves).
  float edge = 1.0 - ndv;
  vec3 col = vShade + vBase * vec3(0.55, 0.55, 0.6) * (vLight.x * ndv) + uArena * (vLight.y * edge * edge * edge);
#ifdef POINT
  // The first point light only (the floor light), at a fixed index: an indexed uniform
  // costs a gather per pixel.
  vec3 d = uPointPos[0].xyz - vWorld;
  float dd = max(dot(d, d), 1e-8);
  float inv = inversesqrt(dd);
  // uPointPos.w holds the reciprocal of the range here.
  float att = max(1.0 - dd * inv * uPointPos[0].w, 0.0);
  col += vBase * uPointColor[0] * (att * att * max(dot(vNormal, d), 0.0) * inv * vLight.w);
#endif
#ifdef GRID
  vec2 p = vWorld.xz;
  vec2 g = abs(fract(p - 0.5) - 0.5) / max(fwidth(p), vec2(1e-4));
  col += uArena * (vLight.z * (1.0 - min(min(g.x, g.y) / 1.1, 1.0)));
#endif
  oColor = vec4(col, vAlpha);
#endif
  oGlow = vec4(0.0);
}
