
out vec3 vWorld; out vec3 vNormal; out vec3 vLocal; out vec4 vColor; flat out vec4 vParams;
void main() {
  vec4 w = worldPosition();
  vNormal = worldNormal();
  vWorld = w.xyz;
  vLocal = aPos;
  vColor = iColor;
  vParams = iParams;
  gl_Position = uViewProj * w;
}
