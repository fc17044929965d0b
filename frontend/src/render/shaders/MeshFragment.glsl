#version 330 core
in vec3 vWorld; in vec3 vNormal; in vec3 vLocal; in vec4 vColor; flat in vec4 vParams;
uniform vec3 uEye;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uArena;
uniform int uPointCount;
uniform vec4 uPointPos[4];
uniform vec3 uPointColor[4];
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform float uTime;
layout(location = 0) out vec4 oColor;
layout(location = 1) out vec4 oGlow;

float gridLine(vec2 p, float width) {
  vec2 g = abs(fract(p - 0.5) - 0.5) / max(fwidth(p), vec2(1e-4));
  return 1.0 - min(min(g.x, g.y) / width, 1.0);
}

void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 toEye = uEye - vWorld;
  float dist = length(toEye);
  vec3 v = toEye / max(dist, 1e-4);
  float ndv = max(dot(n, v), 0.0);
  int mode = int(vParams.x + 0.5);
  vec3 col;
  vec3 glow = vec3(0.0);
  if (mode == 3) {
    // A glow shell around a glowing object: faint where seen edge on.
    float x = dist * uFogDensity;
    oColor = vec4(vColor.rgb, vColor.a * ndv * ndv * (1.0 - 0.55 * x * x / (1.0 + x * x)));
    oGlow = vec4(0.0);
    return;
  }
  if (mode == 2) {
    // Glowing: full colour, a hotter core where it faces the eye.
    col = vColor.rgb * (0.82 + 0.3 * ndv * ndv);
    glow = vColor.rgb;
  } else if (mode == 1) {
    col = vColor.rgb;
  } else {
    vec3 lit = uAmbient + uLightColor * max(dot(n, -uLightDir), 0.0);
    for (int i = 0; i < uPointCount; ++i) {
      vec3 d = uPointPos[i].xyz - vWorld;
      float l = length(d);
      float att = clamp(1.0 - l / max(uPointPos[i].w, 0.001), 0.0, 1.0);
      lit += uPointColor[i] * att * att * max(dot(n, d / max(l, 1e-4)), 0.0);
    }
    // A soft light from the eye picks out what is close (the arms) without flattening
    // the arena.
    lit += vec3(0.55, 0.55, 0.6) * ndv * exp(-0.5 * dist);
    col = vColor.rgb * lit;
    // Dark surfaces catch the arena's glow at grazing angles; close by (the arms) the rim
    // is strong, so the silhouette is outlined in neon.
    float edge = 1.0 - ndv;
    col += uArena * edge * edge * edge * (0.22 + 0.6 * exp(-0.8 * dist));
    float lum = dot(vColor.rgb, vec3(0.3, 0.59, 0.11));
    if (lum < 0.2) {
      // Dark floors and walls carry a faint grid in the arena colour: it shows speed.
      float line = 0.0;
      if (n.y > 0.9) line = gridLine(vWorld.xz, 1.1);
      else if (abs(n.y) < 0.2) line = gridLine(vec2(vWorld.z * 0.25, vWorld.y * 0.5), 1.0) * 0.6;
      float fade = exp(-0.02 * dist);
      col += uArena * line * 0.45 * fade;
      glow += uArena * line * 0.3 * fade;
      // A soft sheen of the arena colour on the floor, as if the glow were reflected.
      if (n.y > 0.9) col += uArena * 0.05 * (0.6 + 0.4 * sin(vWorld.z * 0.3 - uTime * 2.0));
    }
  }
  float x = dist * uFogDensity;
  float fog = 1.0 - exp(-x * x);
  if (mode == 2) fog *= 0.55;
  col = mix(col, uFogColor, fog);
  glow *= 1.0 - fog;
  oColor = vec4(col, vColor.a);
  oGlow = vec4(glow, vColor.a);
}
