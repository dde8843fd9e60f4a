// A linked GL shader program and its uniform locations. Needs a current GL context.
#pragma once

#include "engine/render/Gl.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/render/Shaders.h"

namespace engine {

class GlProgram {
 public:
  // Compiles and links `source` in `dialect`; nothing, with the compiler's log in `error`.
  static std::unique_ptr<GlProgram> Build(const ShaderProgramSource& source, ShaderDialect dialect,
                                          std::string& error);
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  GLuint Id() const { return program_; }
  void Use() const { glUseProgram(program_); }
  // -1 for a uniform the program does not have (the GL ignores writes to -1).
  GLint Uniform(const char* name);

 private:
  GlProgram() = default;
  GLuint program_ = 0;
  std::unordered_map<std::string, GLint> uniforms_;
};

// Compiles one stage; 0 with the log in `error`.
GLuint CompileShaderStage(GLenum type, const std::string& text, std::string& error);

}  // namespace engine
