#include "engine/render/ShadowMap.h"

#include "engine/render/Gl.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <limits>

#include "engine/render/GlProgram.h"

namespace engine {

namespace {

// The height up to which what the camera sees is taken to be shaded: balloons float below it.
constexpr float kShadedTop = 8.0f;
// How far along a view ray that never meets the ground the shaded part reaches.
constexpr float kFarthestGround = 60.0f;

struct Box {
  glm::vec3 min{std::numeric_limits<float>::max()};
  glm::vec3 max{std::numeric_limits<float>::lowest()};
  void Add(const glm::vec3& p, float r = 0) {
    min = glm::min(min, p - r);
    max = glm::max(max, p + r);
  }
};

// Where the view ray from `near` through `far` crosses the height `y`, or its farthest point when
// it never comes down to it in front of the camera.
glm::vec3 AtHeight(const glm::vec3& near, const glm::vec3& far, float y) {
  const glm::vec3 ray = far - near;
  const glm::vec3 farthest = near + glm::normalize(ray) * kFarthestGround;
  if (std::abs(ray.y) < 1e-6f) return farthest;
  const float s = (y - near.y) / ray.y;
  if (s < 0) return near;
  const glm::vec3 at = near + ray * s;
  return glm::distance(at, near) > kFarthestGround ? farthest : at;
}

}  // namespace

ShadowMap::ShadowMap(ShaderDialect dialect) : dialect_(dialect) {}

ShadowMap::~ShadowMap() {
  Release();
}

int ShadowMap::SizeFor(glm::ivec2 viewport) {
  return std::max(viewport.x, viewport.y) > 1400 ? 2048 : 1024;
}

bool ShadowMap::Fit(const glm::vec3& lightDirection, const glm::mat4& view,
                    const glm::mat4& projection, std::span<const Bounds> casters) {
  if (casters.empty()) return false;
  const glm::vec3 travel = glm::normalize(lightDirection);
  const glm::vec3 up = std::abs(travel.z) < 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0);
  const glm::mat4 lightView = glm::lookAt(-travel, glm::vec3(0), up);

  // What the camera sees between the playfield and the shaded top, in the light's view.
  const glm::mat4 toWorld = glm::inverse(projection * view);
  Box seen;
  for (const glm::vec2 corner :
       {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)}) {
    const glm::vec4 n = toWorld * glm::vec4(corner, -1, 1), f = toWorld * glm::vec4(corner, 1, 1);
    const glm::vec3 near = glm::vec3(n) / n.w, far = glm::vec3(f) / f.w;
    for (float y : {0.0f, kShadedTop})
      seen.Add(glm::vec3(lightView * glm::vec4(AtHeight(near, far, y), 1)));
  }
  Box cast;
  for (const Bounds& b : casters) cast.Add(glm::vec3(lightView * glm::vec4(b.centre, 1)), b.radius);

  // A caster shades what lies straight behind it along the light: the same x and y in this view.
  const glm::vec2 min = glm::max(glm::vec2(seen.min), glm::vec2(cast.min));
  const glm::vec2 max = glm::min(glm::vec2(seen.max), glm::vec2(cast.max));
  if (!(min.x < max.x && min.y < max.y)) return false;
  // The view looks down -z: the nearest caster has the largest z, the farthest receiver the least.
  const float nearest = -cast.max.z - 0.5f;
  const float farthest = -std::min(seen.min.z, cast.min.z) + 0.5f;
  lightViewProjection_ = glm::ortho(min.x, max.x, min.y, max.y, nearest, farthest) * lightView;
  extent_ = std::max(max.x - min.x, max.y - min.y);
  return true;
}

bool ShadowMap::Begin(int size, std::string& error) {
  if (!program_) {
    program_ = GlProgram::Build(ShadowDepthShader(), dialect_, error);
    if (!program_) return false;
  }
  if (size != size_) {
    if (texture_) glDeleteTextures(1, &texture_);
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    texture_ = framebuffer_ = 0;
    size_ = 0;
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    // Compared in the sampler, filtered: each lookup is already a 2 x 2 soft edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer_);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture_, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer_));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      error = "the shadow map's framebuffer is incomplete (status " + std::to_string(status) + ")";
      Release();
      return false;
    }
    size_ = size;
  }
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, size_, size_);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  program_->Use();
  glUniformMatrix4fv(program_->Uniform("uLightViewProjection"), 1, GL_FALSE,
                     glm::value_ptr(lightViewProjection_));
  return true;
}

void ShadowMap::End(glm::ivec2 viewport) {
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer_));
  glViewport(0, 0, viewport.x, viewport.y);
}

void ShadowMap::Release() {
  if (texture_) glDeleteTextures(1, &texture_);
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  texture_ = framebuffer_ = 0;
  size_ = 0;
  program_.reset();
}

}  // namespace engine
