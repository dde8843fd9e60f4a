#include "engine/render/Shaders.h"

namespace engine {

namespace {

// How much of the key light reaches a point, 0..1, from the shadow map: one filtered lookup (a
// 2 x 2 comparison, so that shadow edges are soft rather than stepped; more taps cost more than
// they showed); a full shadow keeps some of the light, as a sunny day's does. Points outside the
// map are lit. Shared by the fragment stages that receive shadows.
constexpr std::string_view kShadowLookup = R"(
uniform highp sampler2DShadow uShadowMap;
uniform float uShadowOn;     // 0: no map this frame, everything is lit
uniform float uShadowLight;  // the part of the key light a point in full shadow still gets

float ShadowAt(vec4 position) {
  if (uShadowOn < 0.5) return 1.0;
  vec3 p = position.xyz / position.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0) return 1.0;
  p.z = min(p.z, 1.0);
  return mix(uShadowLight, 1.0, texture(uShadowMap, p));
}
)";

// Scaling by (2, 1, 1) shows why normals take the cofactor matrix: normal (1, 1, 0) becomes (1, 2,
// 0), still at right angles to the surface direction (1, -1, 0), which becomes (2, -1, 0). The
// result is not unit length, so the fragment stage normalises it. A model flattened to nothing
// gives a zero normal, and the length test keeps the shadow offset from dividing by it. The offset
// moves only the shadow lookup, never the drawn position.
constexpr std::string_view kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in vec4 aSurface;  // specular, shininess, unlit (0 or 1), sheen

uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
uniform float uShadowNormalOffset;  // world units along the normal, against self-shading

out vec3 vNormal;
out vec3 vWorld;
out vec4 vShadow;
flat out vec4 vColor;
flat out vec4 vSurface;

void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  // The cofactor matrix turns normals correctly under non-uniform scale, without an inverse.
  mat3 m = mat3(model);
  mat3 cofactor = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
  vNormal = cofactor * aNormal;
  vWorld = world.xyz;
  float normalLength = length(vNormal);
  vec3 offset = normalLength > 0.0 ? vNormal / normalLength * uShadowNormalOffset : vec3(0.0);
  vShadow = uLightViewProjection * vec4(world.xyz + offset, 1.0);
  vColor = aColor;
  vSurface = aSurface;
  gl_Position = uViewProjection * world;
}
)";

// Unlit surfaces leave first with their plain colour, untouched by light or shadow. The shadow map
// is read only where the surface faces the light, since elsewhere the diffuse term and highlights
// are zero anyway. Each branch multiplies the highlight by the shadow factor exactly once; the rim
// is left out of it, so a glossy outline still shows in shadow. The rim is cubed to hug the
// outline: a facing of 0.5 gives 0.125, a facing of 0 gives 1.
constexpr std::string_view kLitFragment = R"(
in vec3 vNormal;
in vec3 vWorld;
in vec4 vShadow;
flat in vec4 vColor;
flat in vec4 vSurface;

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
  float lit = diffuse > 0.0 ? ShadowAt(vShadow) : 1.0;
  vec3 toEye = normalize(uCameraPosition - vWorld);
  vec3 halfway = normalize(uLightDirection + toEye);
  float facing = max(dot(n, halfway), 0.0);
  float highlight = 0.0;
  if (diffuse > 0.0) highlight = pow(facing, max(vSurface.y, 1.0)) * vSurface.x;
  // Sheen: a polished, rounded surface (a balloon) adds a small sharp highlight, a rim of light
  // just inside its outline and, at the outline itself, the dark edge of a glossy skin seen
  // edge-on: what makes a shaded disc read as a glossy ball, and what sets it apart from a
  // backdrop of its own colour (light alone would leave the two alike where the ball is lit).
  float sheen = vSurface.w;
  if (sheen > 0.0) {
    if (diffuse > 0.0) highlight += pow(facing, 140.0) * 0.75 * sheen;
    float rim = 1.0 - max(dot(n, toEye), 0.0);
    float ring = smoothstep(0.2, 0.42, rim) * (1.0 - smoothstep(0.42, 0.55, rim));
    vec3 rimLight = (uAmbient + uLightColor * 0.5) * ring * 0.22 * sheen;
    highlight = highlight * lit;
    vec3 rgb = vColor.rgb * (uAmbient + uLightColor * diffuse * lit) + uLightColor * highlight +
               rimLight * mix(vec3(1.0), vColor.rgb, 0.4);
    float edge = smoothstep(0.46, 0.7, rim) * sheen;
    rgb = mix(rgb, rgb * 0.32, edge);
    fragColor = vec4(min(rgb, vec3(1.0)), vColor.a);
    return;
  }
  vec3 rgb = vColor.rgb * (uAmbient + uLightColor * diffuse * lit) + uLightColor * highlight * lit;
  fragColor = vec4(min(rgb, vec3(1.0)), vColor.a);
}
)";

// The depth of the shadow casters from the light: positions only, no colour written.
constexpr std::string_view kShadowDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;

uniform mat4 uLightViewProjection;

void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  gl_Position = uLightViewProjection * (model * vec4(aPosition, 1.0));
}
)";

// Depth is written without any fragment code, but an ES 3.0 program does not link without a
// fragment stage.
constexpr std::string_view kShadowDepthFragment = R"(
void main() {}
)";

// A sphere's shadow on the playfield as a soft ellipse: the sphere seen along the light, laid on
// the floor. Each instance is a quad spanning the ellipse (corners at -1..1 on its two axes).
// Overlapping shadows must darken the floor once, as one shadow map would: a depth-only pass
// keeps, at each pixel, the nearest of the depths below (the blob that covers the pixel most
// wins, then the one whose centre is nearest), and a second pass with the depth test on equal
// darkens with that blob alone. The depths lie just in front of the floor, so anything standing
// on it still hides the shadow. Where the shadow map already shades the floor (an obstacle's
// shadow), the blob takes only what the map left: shadows that meet never darken twice.
constexpr std::string_view kBlobShadowVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aFootprint;  // centre on the floor (x, z), the long half-axis (x, z)
layout(location = 2) in vec4 aShape;      // the short half-axis (x, z), the soft part of the edge

uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
uniform float uFloorHeight;

out vec2 vCorner;
out vec4 vShadow;
flat out float vEdge;

void main() {
  vec2 xz = aFootprint.xy + aCorner.x * aFootprint.zw + aCorner.y * aShape.xy;
  vec4 world = vec4(xz.x, uFloorHeight, xz.y, 1.0);
  vCorner = aCorner;
  vEdge = aShape.z;
  vShadow = uLightViewProjection * world;
  gl_Position = uViewProjection * world;
}
)";

constexpr std::string_view kBlobShadowFragment = R"(
in vec2 vCorner;
in vec4 vShadow;
flat in float vEdge;

uniform vec3 uKeep;        // the part of the floor's colour a full shadow keeps, by channel
uniform float uDepthBias;  // window depth units, in front of the floor

layout(location = 0) out vec4 fragColor;

void main() {
  float d = length(vCorner);
  float coverage = 1.0 - smoothstep(1.0 - vEdge, 1.0, d);
  if (coverage <= 0.0) discard;
  gl_FragDepth = gl_FragCoord.z - uDepthBias * (1.0 + coverage + 0.25 * (1.0 - min(d, 1.0)));
  float open = (ShadowAt(vShadow) - uShadowLight) / max(1.0 - uShadowLight, 0.001);
  // Multiplied into the floor's colour.
  fragColor = vec4(mix(vec3(1.0), uKeep, coverage * open), 1.0);
}
)";

// There is no model matrix, so positions must already be in the space uViewProjection expects.
// With texel coordinates, 64 in a texture 256 wide is scaled by 1/256 to 0.25. Location 2 is the
// colour here but a model column in the mesh programs, so their vertex arrays are not
// interchangeable.
constexpr std::string_view kTexturedVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;

uniform mat4 uViewProjection;
uniform vec2 uUvScale;  // 1 for normalised coordinates, 1 / size for texel coordinates

uniform mat4 uLightViewProjection;

out vec2 vUv;
out vec4 vColor;
out vec4 vShadow;

void main() {
  vUv = aUv * uUvScale;
  vColor = aColor;
  // World positions in the world passes; only sprites that receive shadows read it.
  vShadow = uLightViewProjection * vec4(aPosition, 1.0);
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Text reads only the red channel and takes its colour from the vertex. A change of 0.1 per pixel
// gives a width of 0.07, so coverage climbs from 0 at 0.43 to 1 at 0.57; the floor of 0.001 keeps
// the two smoothstep edges apart where the field is flat. Nearly transparent fragments are dropped
// before the shadow lookup, and shadow darkens the colour but leaves alpha alone.
constexpr std::string_view kTexturedFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec4 vShadow;

uniform sampler2D uTexture;
uniform int uMode;  // 0: texture times colour; 1: distance-field text in the colour
// 0: takes no shadow; otherwise the part of its colour a fully shaded point keeps (paint on the
// playfield darkens as the playfield around it does).
uniform float uShadowKeep;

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
  if (uShadowKeep > 0.0) fragColor.rgb *= mix(uShadowKeep, 1.0, ShadowAt(vShadow));
}
)";

}  // namespace

// The source is built on the first call and lives until the program ends, so callers may keep the
// reference.
const ShaderProgramSource& LitMeshShader() {
  static const ShaderProgramSource source{"lit mesh", kLitVertex, kLitFragment, kShadowLookup};
  return source;
}

const ShaderProgramSource& TexturedShader() {
  // The fragment body calls ShadowAt without defining it, so the shared lookup has to come before
  // it in the fragment stage.
  static const ShaderProgramSource source{"textured", kTexturedVertex, kTexturedFragment,
                                          kShadowLookup};
  return source;
}

const ShaderProgramSource& ShadowDepthShader() {
  // No shared lookup is passed, as neither stage calls ShadowAt.
  static const ShaderProgramSource source{"shadow depth", kShadowDepthVertex, kShadowDepthFragment};
  return source;
}

const ShaderProgramSource& BlobShadowShader() {
  static const ShaderProgramSource source{"blob shadow", kBlobShadowVertex, kBlobShadowFragment,
                                          kShadowLookup};
  return source;
}

// Makes the final text of one stage; `body` must hold everything after the header, including any
// shared functions it calls.
std::string ComposeShader(ShaderDialect dialect, ShaderStage stage, std::string_view body) {
  std::string text;
  if (dialect == ShaderDialect::Core330) {
    // GLSL accepts nothing but blanks and comments before #version, so the header has to start the
    // text.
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
