// Shader compilation with readable errors, and the per-frame draw counter.
// Kept tiny: everything else talks to GL directly.
#include "gl/GL.h"

#include <vector>

#include "engine/Debug.h"

namespace frontend::gl {

namespace {

// Compile turns one stage into a shader object, and BuildProgram links two of them, logging the
// driver's message and returning 0 on failure. Objects made before a failure are deleted, so the
// caller owns only a nonzero result. The draw counter is separate: it rises until ResetDrawCount
// zeroes it.
int g_draws = 0;

GLuint Compile(std::string_view name, GLenum stage, std::string_view source) {
  GLuint s = glCreateShader(stage);
  const char* text = source.data();
  // The length is passed explicitly because a string_view need not end in a zero byte.
  const GLint length = static_cast<GLint>(source.size());
  glShaderSource(s, 1, &text, &length);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint logLength = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &logLength);
    // At least one zeroed byte, so log.data() is still a valid empty string when the driver
    // reports no log.
    std::vector<char> log(static_cast<std::size_t>(logLength > 1 ? logLength : 1));
    glGetShaderInfoLog(s, logLength, nullptr, log.data());
    engine::Debug::LogError("Window: shader '" + std::string(name) + "' (" +
                            (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + ") does not compile: " + log.data());
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

GLuint BuildProgram(std::string_view name, std::string_view vertexSource, std::string_view fragmentSource) {
  GLuint vs = Compile(name, GL_VERTEX_SHADER, vertexSource);
  GLuint fs = Compile(name, GL_FRAGMENT_SHADER, fragmentSource);
  // Checked after both stages have compiled, so errors in both are logged in one run.
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Deletion only marks attached shaders; the driver frees them along with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint logLength = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &logLength);
    std::vector<char> log(static_cast<std::size_t>(logLength > 1 ? logLength : 1));
    glGetProgramInfoLog(p, logLength, nullptr, log.data());
    engine::Debug::LogError("Window: shader '" + std::string(name) + "' does not link: " + log.data());
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

void ReleaseShaderCompiler() {
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // A 4.1 context skips the extension loop below; 3.3 or 4.0 has to find the extension by name.
  bool has = major > 4 || (major == 4 && minor >= 1);
  GLint extensions = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
  for (GLint i = 0; i < extensions && !has; ++i) {
    const auto* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    has = e && std::string_view(e) == "GL_ARB_ES2_compatibility";
  }
  if (has) glReleaseShaderCompiler();
}

void CountDraw() { ++g_draws; }
int DrawsThisFrame() { return g_draws; }
void ResetDrawCount() { g_draws = 0; }

}  // namespace frontend::gl
