// The renderer's shader programs, written once in the common part of GLSL 3.30 core and GLSL ES
// 3.00, so that the phone build compiles the same text: only the first lines differ (the version
// and the ES precision defaults). Keep to that subset: explicit attribute and output locations,
// no implicit int/float conversions, no desktop-only built-ins.
#pragma once

#include <string>
#include <string_view>

namespace engine {

enum class ShaderDialect { Core330, Es300 };
enum class ShaderStage { Vertex, Fragment };

struct ShaderProgramSource {
  std::string_view name;
  std::string_view vertex;  // bodies, without the version line
  std::string_view fragment;
  // Declarations and functions several fragment stages share, placed before the body.
  std::string_view fragmentShared = {};
};

// Lit meshes, instanced: a model matrix, colour and surface terms per instance; they receive the
// key light's shadow.
const ShaderProgramSource& LitMeshShader();
// Coloured, textured triangles: sprites, trails, particles and the interface; a mode uniform
// switches to distance-field text, and sprites on the playfield can receive the shadow.
const ShaderProgramSource& TexturedShader();
// The shadow casters' depth from the key light (the same instanced meshes, positions only).
const ShaderProgramSource& ShadowDepthShader();
// Soft elliptic shadows of spheres on the playfield, instanced quads (see ShadowKind).
const ShaderProgramSource& BlobShadowShader();

// The text a compiler gets: the dialect's header, then the body.
std::string ComposeShader(ShaderDialect dialect, ShaderStage stage, std::string_view body);

}  // namespace engine
