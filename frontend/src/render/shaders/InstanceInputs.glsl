#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iParams;
uniform mat4 uViewProj;

vec4 worldPosition() { return mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0); }

// Cofactors of the model's 3x3: the inverse transpose up to scale, so stretched boxes keep
// true normals.
vec3 worldNormal() {
  vec3 c0 = iM0.xyz, c1 = iM1.xyz, c2 = iM2.xyz;
  return mat3(cross(c1, c2), cross(c2, c0), cross(c0, c1)) * aNormal * sign(dot(c0, cross(c1, c2)));
}
