// The shaders compile as GLSL 3.30 core on the desktop context and, unchanged apart from their
// header, as GLSL ES 3.00 on an ES 3.0 context (the phone build's), when the driver offers one.
#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <string>

#include "engine/render/GlProgram.h"
#include "engine/render/GlTestSupport.h"
#include "engine/render/Shaders.h"

namespace engine {
namespace {

const ShaderProgramSource* const kPrograms[] = {&LitMeshShader(), &TexturedShader(),
                                                &ShadowDepthShader(), &BlobShadowShader()};

TEST(ShaderTest, DialectsDifferOnlyInTheirHeader) {
  for (const ShaderProgramSource* program : kPrograms) {
    for (ShaderStage stage : {ShaderStage::Vertex, ShaderStage::Fragment}) {
      const std::string_view body =
          stage == ShaderStage::Vertex ? program->vertex : program->fragment;
      const std::string core = ComposeShader(ShaderDialect::Core330, stage, body);
      const std::string es = ComposeShader(ShaderDialect::Es300, stage, body);
      EXPECT_EQ(core.rfind("#version 330 core\n", 0), 0u);
      EXPECT_EQ(es.rfind("#version 300 es\n", 0), 0u);
      EXPECT_EQ(core.substr(core.size() - body.size()), body);
      EXPECT_EQ(es.substr(es.size() - body.size()), body);
      // Desktop-only spellings would break the ES build.
      const std::string all = std::string(body) + std::string(program->fragmentShared);
      for (const char* banned : {"gl_FragColor", "texture2D", "attribute ", "varying ", "double"})
        EXPECT_EQ(all.find(banned), std::string::npos) << program->name << ": " << banned;
    }
  }
}

TEST(ShaderTest, CoreProgramsCompileAndLink) {
  ASSERT_TRUE(testing::SharedTestWindow());
  for (const ShaderProgramSource* program : kPrograms) {
    std::string error;
    EXPECT_TRUE(GlProgram::Build(*program, ShaderDialect::Core330, error)) << error;
  }
}

TEST(ShaderTest, EsProgramsCompileAndLinkOnAnEsContext) {
  // The shared window keeps the video system (and the driver) up after this test's window goes.
  Window* shared = testing::SharedTestWindow();
  ASSERT_TRUE(shared);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_Window* window = SDL_CreateWindow("es", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (context && !epoxy_is_desktop_gl()) {
    for (const ShaderProgramSource* program : kPrograms) {
      std::string error;
      EXPECT_TRUE(GlProgram::Build(*program, ShaderDialect::Es300, error)) << error;
    }
  }
  const bool made = context != nullptr;
  if (context) SDL_GL_DeleteContext(context);
  if (window) SDL_DestroyWindow(window);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  shared->MakeCurrent();
  if (!made) GTEST_SKIP() << "no OpenGL ES 3.0 context on this machine: " << SDL_GetError();
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A faulty program names its stage in its one line: the stages' statuses are read only when the
// link fails, so each kind of fault must still come out as its own.
TEST(ShaderTest, AFaultyProgramNamesTheStageAtFault) {
  ASSERT_TRUE(testing::SharedTestWindow());
  constexpr std::string_view kVertex = "void main() { gl_Position = vec4(0.0); }\n";
  constexpr std::string_view kFragment = "out vec4 color;\nvoid main() { color = vec4(1.0); }\n";
  const struct Case {
    ShaderProgramSource source;
    const char* message;
  } cases[] = {
      {{"bad", "void main() { gl_Position = nonsense; }\n", kFragment}, "bad vertex shader: "},
      {{"bad", kVertex, "out vec4 color;\nvoid main() { color = nonsense; }\n"},
       "bad fragment shader: "},
      // Each stage compiles; the two disagree on the type of what passes between them.
      {{"bad", "out vec2 vUv;\nvoid main() { vUv = vec2(0.0); gl_Position = vec4(0.0); }\n",
        "in vec3 vUv;\nout vec4 color;\nvoid main() { color = vec4(vUv, 1.0); }\n"},
       "bad program: "},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(GlProgram::Build(c.source, ShaderDialect::Core330, error)) << c.message;
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
  }
  std::string error;
  EXPECT_TRUE(GlProgram::Build({"good", kVertex, kFragment}, ShaderDialect::Core330, error))
      << error;
}

}  // namespace
}  // namespace engine
