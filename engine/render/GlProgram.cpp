/*
 * Turns shader text into a linked GL program and looks up its uniform locations by name. Build
 * starts both stages, links them, and on failure picks one log to report through the error string.
 * A finished program owns its GL object and remembers each location it has looked up, so repeated
 * lookups stay off the driver.
 */
#include "engine/render/GlProgram.h"

#include <vector>

namespace engine {

namespace {

std::string InfoLog(GLuint object, bool isProgram) {
  GLint length = 0;
  isProgram ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length)
            : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  // GL's length counts the terminating null, and a missing log reports 0. The buffer holds at
  // least one zero byte, so the text read below is then empty.
  std::vector<char> log(static_cast<size_t>(length > 1 ? length : 1), '\0');
  isProgram ? glGetProgramInfoLog(object, length, nullptr, log.data())
            : glGetShaderInfoLog(object, length, nullptr, log.data());
  std::string text(log.data());
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

// Waits for the compile status before returning, unlike StartShaderStage. On success the caller
// owns the shader and `error` is left as it was.
GLuint CompileShaderStage(GLenum type, const std::string& text, std::string& error) {
  const GLuint shader = glCreateShader(type);
  const char* source = text.c_str();
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    error = InfoLog(shader, false);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

namespace {

GLuint StartShaderStage(GLenum type, const std::string& text) {
  const GLuint shader = glCreateShader(type);
  const char* source = text.c_str();
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

bool Compiled(GLuint shader) {
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  return ok == GL_TRUE;
}

}  // namespace

std::unique_ptr<GlProgram> GlProgram::Build(const ShaderProgramSource& source,
                                            ShaderDialect dialect, std::string& error) {
  // Both stages compiled and the program linked before anything is asked of the driver: each
  // status asked waits for the driver (in a browser, a round trip to its drawing process), so
  // the stages' own statuses are read only when the link failed, to say which one is at fault.
  const GLuint vertex = StartShaderStage(
      GL_VERTEX_SHADER, ComposeShader(dialect, ShaderStage::Vertex, source.vertex));
  const GLuint fragment = StartShaderStage(
      GL_FRAGMENT_SHADER,
      ComposeShader(dialect, ShaderStage::Fragment,
                    std::string(source.fragmentShared) + std::string(source.fragment)));
  // Owned from here on, so the early return after a failed link also deletes the GL program.
  std::unique_ptr<GlProgram> program(new GlProgram());
  program->program_ = glCreateProgram();
  glAttachShader(program->program_, vertex);
  glAttachShader(program->program_, fragment);
  glLinkProgram(program->program_);
  GLint ok = GL_FALSE;
  glGetProgramiv(program->program_, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    // Checked in order: if both stages fail, only the vertex log is reported.
    if (!Compiled(vertex))
      error = std::string(source.name) + " vertex shader: " + InfoLog(vertex, false);
    else if (!Compiled(fragment))
      error = std::string(source.name) + " fragment shader: " + InfoLog(fragment, false);
    else
      error = std::string(source.name) + " program: " + InfoLog(program->program_, true);
  }
  // Attached shaders are only marked for deletion; GL frees them along with the program.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  if (ok != GL_TRUE) return nullptr;
  return program;
}

GlProgram::~GlProgram() {
  if (program_) glDeleteProgram(program_);
}

GLint GlProgram::Uniform(const char* name) {
  if (auto it = uniforms_.find(name); it != uniforms_.end()) return it->second;
  const GLint location = glGetUniformLocation(program_, name);
  // A location of -1 is stored too, so an absent uniform costs one driver query. Entries stay
  // valid because the program is linked only once, in Build.
  uniforms_.emplace(name, location);
  return location;
}

}  // namespace engine
