#version 330 core
layout(location = 0) in vec4 iPosSize;
layout(location = 1) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec3 uEye;
uniform float uFogDensity;
out vec2 vCorner; out vec4 vColor;
void main() {
  vec2 c = vec2(gl_VertexID & 1, gl_VertexID >> 1) * 2.0 - 1.0;
  vCorner = c;
  vec3 w = iPosSize.xyz + (uRight * c.x + uUp * c.y) * iPosSize.w;
  float d = length(iPosSize.xyz - uEye);
  vColor = vec4(iColor.rgb, iColor.a * exp(-pow(d * uFogDensity, 2.0) * 0.6));
  gl_Position = uViewProj * vec4(w, 1.0);
}
