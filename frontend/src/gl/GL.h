// OpenGL 3.3 core entry points through the system's GL headers, and the few helpers every
// drawing pass shares (shader programs, uniforms). No loader: Mesa's libGL exports them all.
#pragma once
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>
#include <string_view>

namespace frontend::gl {

// A linked program; logs and returns 0 when a stage fails, so a broken shader shows up as a
// missing pass instead of a crash.
GLuint BuildProgram(std::string_view name, std::string_view vertexSource, std::string_view fragmentSource);

// Lets the driver free its shader compiler once the programs are built (Mesa keeps the
// compiler's built-in functions, megabytes, for the context's life otherwise); a later build
// brings it back. Only where the context has the call (OpenGL 4.1, or ES2 compatibility).
void ReleaseShaderCompiler();

inline GLint Uniform(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

// Counts the draw calls of a frame, for the frame statistics.
void CountDraw();
int DrawsThisFrame();
void ResetDrawCount();

}  // namespace frontend::gl
