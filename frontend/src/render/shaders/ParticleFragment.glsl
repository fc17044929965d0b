#version 330 core
in vec2 vCorner; in vec4 vColor;
layout(location = 0) out vec4 oColor;
layout(location = 1) out vec4 oGlow;
void main() {
  float r = dot(vCorner, vCorner);
  if (r >= 1.0) discard;
  float a = (1.0 - r);
  a = a * a * vColor.a;
  oColor = vec4(vColor.rgb * (1.0 + (1.0 - r)), a);
  oGlow = vec4(vColor.rgb, a * 0.8);
}
