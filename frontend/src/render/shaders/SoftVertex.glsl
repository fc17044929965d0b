
uniform vec3 uEye;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uArena;
uniform vec3 uFogColor;
uniform float uFogDensity;
// Few interpolated values: each costs every pixel a few instructions. What is the same
// across a face is passed flat.
out vec3 vWorld; out vec3 vNormal; out vec3 vShade; out vec4 vLight; out vec3 vCorner;
flat out vec3 vBase; flat out float vAlpha;

float falloff(float k, float d) {
  float x = k * d;
  return 1.0 / (1.0 + x + 0.5 * x * x);
}

void main() {
  vec4 w = worldPosition();
  vec3 n = normalize(worldNormal());
  vec3 toEye = uEye - w.xyz;
  float dist = length(toEye);
  float ndv = max(dot(n, toEye / max(dist, 1e-4)), 0.0);
  int mode = int(iParams.x + 0.5);
  float x = dist * uFogDensity;
  float fog = x * x / (1.0 + x * x);
  vec4 shade = iColor;
  float eyeLit = 0.0, rim = 0.0, grid = 0.0;
  if (mode == 3) {
    // A glow shell: the pixel makes it faint where it is seen edge on.
    shade.a *= 1.0 - 0.55 * fog;
    fog = 0.0;
  } else if (mode == 2) {
    shade.rgb *= 0.82 + 0.3 * ndv * ndv;
    fog *= 0.55;
  } else if (mode == 0) {
    shade.rgb *= uAmbient + uLightColor * max(dot(n, -uLightDir), 0.0);
    eyeLit = falloff(0.5, dist);
    rim = 0.22 + 0.6 * falloff(0.8, dist);
    // Dark floors carry a faint grid in the arena colour: it shows speed.
    if (n.y > 0.9 && dot(iColor.rgb, vec3(0.3, 0.59, 0.11)) < 0.2) grid = 0.45 * falloff(0.02, dist);
  }
  // What a pixel adds is fogged as the corner's own light is.
  float clear = 1.0 - fog;
  vWorld = w.xyz;
  vNormal = n;
  vBase = iColor.rgb;
  vAlpha = shade.a;
  vShade = mix(shade.rgb, uFogColor, fog);
  vLight = vec4(eyeLit, rim, grid, 1.0) * clear;
  // Everything at the corner, for surfaces far enough from the eye that the angle to it
  // changes slowly across them.
  float edge = 1.0 - ndv;
  vCorner = vShade + (iColor.rgb * vec3(0.55, 0.55, 0.6) * (eyeLit * ndv) + uArena * (rim * edge * edge * edge)) * clear;
  gl_Position = uViewProj * w;
}
