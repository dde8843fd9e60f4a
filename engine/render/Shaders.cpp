#include "engine/render/Shaders.h"

namespace engine {

namespace {

constexpr std::string_view kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in vec4 aSurface;  // specular, shininess, unlit (0 or 1), unused

uniform mat4 uViewProjection;

out vec3 vNormal;
out vec3 vWorld;
flat out vec4 vColor;
flat out vec3 vSurface;

void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  // The cofactor matrix turns normals correctly under non-uniform scale, without an inverse.
  mat3 m = mat3(model);
  mat3 cofactor = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
  vNormal = cofactor * aNormal;
  vWorld = world.xyz;
  vColor = aColor;
  vSurface = aSurface.xyz;
  gl_Position = uViewProjection * world;
}
)";

constexpr std::string_view kLitFragment = R"(
in vec3 vNormal;
in vec3 vWorld;
flat in vec4 vColor;
flat in vec3 vSurface;

uniform vec3 uLightDirection;  // towards the light, unit length
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;

layout(location = 0) out vec4 fragColor;

void main() {
  if (vSurface.z > 0.5) {
    fragColor = vColor;
    return;
  }
  vec3 n = normalize(vNormal);
  // Seen from inside (an open or flipped shape), light the face that is shown.
  if (!gl_FrontFacing) n = -n;
  float diffuse = max(dot(n, uLightDirection), 0.0);
  vec3 toEye = normalize(uCameraPosition - vWorld);
  vec3 halfway = normalize(uLightDirection + toEye);
  float highlight = 0.0;
  if (diffuse > 0.0) highlight = pow(max(dot(n, halfway), 0.0), max(vSurface.y, 1.0)) * vSurface.x;
  vec3 rgb = vColor.rgb * (uAmbient + uLightColor * diffuse) + uLightColor * highlight;
  fragColor = vec4(min(rgb, vec3(1.0)), vColor.a);
}
)";

constexpr std::string_view kTexturedVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;

uniform mat4 uViewProjection;
uniform vec2 uUvScale;  // 1 for normalised coordinates, 1 / size for texel coordinates

out vec2 vUv;
out vec4 vColor;

void main() {
  vUv = aUv * uUvScale;
  vColor = aColor;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

constexpr std::string_view kTexturedFragment = R"(
in vec2 vUv;
in vec4 vColor;

uniform sampler2D uTexture;
uniform int uMode;  // 0: texture times colour; 1: distance-field text in the colour

layout(location = 0) out vec4 fragColor;

void main() {
  vec4 texel = texture(uTexture, vUv);
  if (uMode == 1) {
    // 0.5 is the outline; the screen-space rate of change keeps the edge one pixel soft at any
    // size and scale.
    float width = max(fwidth(texel.r) * 0.7, 0.001);
    float coverage = smoothstep(0.5 - width, 0.5 + width, texel.r);
    fragColor = vec4(vColor.rgb, vColor.a * coverage);
  } else {
    fragColor = texel * vColor;
  }
  if (fragColor.a <= 0.002) discard;
}
)";

}  // namespace

const ShaderProgramSource& LitMeshShader() {
  static const ShaderProgramSource source{"lit mesh", kLitVertex, kLitFragment};
  return source;
}

const ShaderProgramSource& TexturedShader() {
  static const ShaderProgramSource source{"textured", kTexturedVertex, kTexturedFragment};
  return source;
}

std::string ComposeShader(ShaderDialect dialect, ShaderStage stage, std::string_view body) {
  std::string text;
  if (dialect == ShaderDialect::Core330) {
    text = "#version 330 core\n";
  } else {
    text = "#version 300 es\n";
    // The vertex stage has highp defaults already; the fragment stage has none for floats.
    if (stage == ShaderStage::Fragment) text += "precision highp float;\nprecision highp int;\n";
  }
  text += body;
  return text;
}

}  // namespace engine
