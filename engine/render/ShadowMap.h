// The key light's shadow map: the depth of the shadow casters seen from the directional light,
// over the part of the world the camera shows, which the lit shaders compare against to leave
// out the light behind a caster.
//
// Its GPU objects (the depth texture, its framebuffer and the depth-only program) are made on
// first use and dropped together by Release() or with the map; nothing else holds them, so after
// a lost context the renderer only has to release the map and the next frame makes it afresh.
// Needs a current GL context whenever it prepares, draws or releases.
#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <span>
#include <string>

#include "engine/render/Shaders.h"

namespace engine {

class GlProgram;

class ShadowMap {
 public:
  // A caster's bounds, for fitting the map: a sphere around it, world units.
  struct Bounds {
    glm::vec3 centre;
    float radius;
  };

  // Defined beside the destructor, where GlProgram is complete: the program pointer's deleter
  // needs it, and this header only names the type.
  explicit ShadowMap(ShaderDialect dialect);
  ~ShadowMap();
  ShadowMap(const ShadowMap&) = delete;
  ShadowMap& operator=(const ShadowMap&) = delete;

  // The side of the map for a viewport: about one texel per pixel of the taller side, at least
  // 1024, at most 2048.
  static int SizeFor(glm::ivec2 viewport);

  // Fits the light's view to the casters that can shade what the camera sees. `view` and
  // `projection` are the camera's; the playfield is taken to lie about y = 0. False when no
  // caster can throw a shadow into view (nothing to draw this frame).
  bool Fit(const glm::vec3& lightDirection, const glm::mat4& view, const glm::mat4& projection,
           std::span<const Bounds> casters);

  // Makes the GPU objects for a map of `size` (again, if the size changed), binds its framebuffer
  // and clears it, and leaves the depth-only program in use with the light's matrix set. False,
  // with `error`, when the GL refuses; the map then stays released.
  bool Begin(int size, std::string& error);
  // Binds back the framebuffer that was bound at Begin, with `viewport`.
  void End(glm::ivec2 viewport);
  void Release();

  GlProgram& DepthProgram() { return *program_; }
  unsigned Texture() const { return texture_; }
  int Size() const { return size_; }
  const glm::mat4& LightViewProjection() const { return lightViewProjection_; }
  // The world width of one texel, for the offsets that keep surfaces from shading themselves.
  float TexelWorldSize() const { return size_ > 0 ? extent_ / static_cast<float>(size_) : 0; }

 private:
  ShaderDialect dialect_;
  std::unique_ptr<GlProgram> program_;
  unsigned texture_ = 0, framebuffer_ = 0;
  int size_ = 0;
  int previousFramebuffer_ = 0;
  glm::mat4 lightViewProjection_{1};
  float extent_ = 0;  // the wider side of the fitted view, world units
};

}  // namespace engine
