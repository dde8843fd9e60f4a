#include "engine/render/Renderer.h"

#include "engine/core/Log.h"
#include "engine/render/Gl.h"

#include <algorithm>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/assets/Sprite.h"
#include "engine/render/GlProgram.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ShadowMap.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/NineSlice.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "engine/video/VideoPlayer.h"

namespace engine {

namespace {

constexpr GLuint kInstanceAttribute = 2;  // model matrix columns 2..5, colour 6, surface 7
constexpr GLuint kInstanceVectors = 6;
constexpr GLint kShadowTextureUnit = 1;
// The part of the key light that still reaches a point in full shadow: soft, light shadows.
constexpr float kShadowLight = 0.3f;
// Half the diagonal of the unit cube the built-in meshes fill: a bound on their reach.
constexpr float kUnitMeshRadius = 0.8660254f;
// The playfield's height, where blob shadows are laid (the shadow map's fit assumes it too).
constexpr float kFloorHeight = 0.0f;
// How far in front of the floor blob shadows lie, in window depth units (2^-15: some 500 steps
// of a 24-bit depth buffer, a few centimetres at the playfield's distance); the blob depths
// spread over about twice that.
constexpr float kBlobDepthBias = 1.0f / 32768.0f;
// A light that runs nearly level throws shadows too long to draw as blobs.
constexpr float kLowestBlobLight = 0.2f;

const Material& PlainMaterial() {
  static const Material plain;
  return plain;
}

// Replaces the contents of the bound array buffer with a fresh store, so that the upload never
// has to wait for a draw still reading the old one (a same-sized upload may otherwise be written
// in place).
void StreamUpload(const void* data, size_t bytes) {
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

// Vertices of a quad as two triangles, corners in order round the quad.
// Shrinks the rectangle [min, max] to the largest one of width / height `aspect` centred in it.
void FitAspect(float aspect, glm::vec2& min, glm::vec2& max) {
  const glm::vec2 box = max - min;
  glm::vec2 fit = box;
  if (box.x / std::max(box.y, 1e-6f) > aspect)
    fit.x = box.y * aspect;
  else
    fit.y = box.x / aspect;
  const glm::vec2 centre = (min + max) * 0.5f;
  min = centre - fit * 0.5f;
  max = centre + fit * 0.5f;
}

void PushQuad(std::vector<ColoredVertex>& out, const std::array<glm::vec3, 4>& corners,
              const std::array<glm::vec2, 4>& uvs, glm::vec4 color) {
  constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
  for (int i : kOrder) out.push_back({corners[i], uvs[i], color});
}

}  // namespace

struct Renderer::GpuMesh {
  std::string name;
  GLuint vao = 0, vertexBuffer = 0, indexBuffer = 0;
  GLsizei indexCount = 0;
  GpuMesh* lowDetail = nullptr;  // drawn instead when the shape covers fewer pixels than this
  bool round = false;            // a sphere, at any detail: its shadow can be drawn as a blob
  float lowDetailBelow = 0;      // radius on screen, pixels
  size_t order = 0;              // place in the renderer's list
};

struct Renderer::MeshInstance {
  GpuMesh* mesh;
  glm::mat4 model;
  glm::vec4 color;
  glm::vec4 surface;
  float depth;
  bool castsShadow;
};

// What the lit shader reads per instance, as laid out in the instance buffer.
struct Renderer::InstanceData {
  glm::mat4 model;
  glm::vec4 color, surface;
};

struct Renderer::BlendedItem {
  int pass;
  int order;
  float depth;
  GLuint texture;
  size_t first, count;
  size_t sequence;
};

// Gathers coloured triangles that share a texture and a mode into one draw. Each draw uploads its
// own triangles: measured on the software renderer, one upload of the whole pass drawn in
// ranges was well over twice as slow.
class Renderer::Batcher {
 public:
  Batcher(GlProgram& program, GLuint vao, GLuint buffer, RenderStats& stats)
      : program_(program), vao_(vao), buffer_(buffer), stats_(stats) {}
  ~Batcher() { Flush(); }

  void Use(GLuint texture, int mode, glm::vec2 uvScale) {
    if (texture == texture_ && mode == mode_ && uvScale == uvScale_) return;
    Flush();
    texture_ = texture;
    mode_ = mode;
    uvScale_ = uvScale;
  }
  std::vector<ColoredVertex>& Vertices() { return vertices_; }

  void Flush() {
    if (vertices_.empty()) return;
    // Only what changed since this batcher's last draw: every change costs revalidation.
    if (!drawn_ || mode_ != drawnMode_) glUniform1i(program_.Uniform("uMode"), mode_);
    if (!drawn_ || uvScale_ != drawnUvScale_)
      glUniform2fv(program_.Uniform("uUvScale"), 1, glm::value_ptr(uvScale_));
    if (!drawn_) {
      glActiveTexture(GL_TEXTURE0);
      glBindVertexArray(vao_);
      glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    }
    glBindTexture(GL_TEXTURE_2D, texture_);
    drawn_ = true;
    drawnMode_ = mode_;
    drawnUvScale_ = uvScale_;
    StreamUpload(vertices_.data(), vertices_.size() * sizeof(ColoredVertex));
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
    ++stats_.drawCalls;
    vertices_.clear();
  }

 private:
  GlProgram& program_;
  GLuint vao_, buffer_;
  RenderStats& stats_;
  GLuint texture_ = 0;
  int mode_ = 0;
  glm::vec2 uvScale_{1, 1};
  bool drawn_ = false;
  int drawnMode_ = 0;
  glm::vec2 drawnUvScale_{1, 1};
  std::vector<ColoredVertex> vertices_;
};

std::unique_ptr<Renderer> Renderer::Create(const std::filesystem::path& assetDir,
                                           ShaderDialect dialect, std::string& error) {
  std::unique_ptr<Renderer> r(new Renderer());
  r->dialect_ = dialect;
  r->lit_ = GlProgram::Build(LitMeshShader(), dialect, error);
  if (!r->lit_) return nullptr;
  r->textured_ = GlProgram::Build(TexturedShader(), dialect, error);
  if (!r->textured_) return nullptr;
  r->blob_ = GlProgram::Build(BlobShadowShader(), dialect, error);
  if (!r->blob_) return nullptr;
  r->textures_ = std::make_unique<TextureCache>(assetDir);
  // The shadow sampler has a unit of its own from the start: left on unit 0 it would meet the
  // colour textures there, which WebGL refuses to draw with even where no shadow is looked up.
  for (GlProgram* program : {r->lit_.get(), r->textured_.get(), r->blob_.get()}) {
    program->Use();
    glUniform1i(program->Uniform("uShadowMap"), kShadowTextureUnit);
    glUniform1f(program->Uniform("uShadowOn"), 0.0f);
  }
  glUseProgram(0);

  glGenBuffers(1, &r->instanceBuffer_);
  for (std::string_view name : MeshRenderer::BuiltInMeshes()) {
    std::optional<MeshData> data = MakeBuiltInMesh(name);
    if (!data) continue;
    GpuMesh* mesh = &r->Upload(std::string(name), *data);
    mesh->round = name == "sphere";
    for (int level = 1;; ++level) {
      float below = 0;
      std::optional<MeshData> coarser = MakeLowDetailMesh(name, level, below);
      if (!coarser) break;
      mesh->lowDetailBelow = below;
      mesh->lowDetail =
          &r->Upload(std::string(name) + " (detail " + std::to_string(level) + ")", *coarser);
      mesh->lowDetail->round = mesh->round;
      mesh = mesh->lowDetail;
    }
  }

  // Blobs: a quad's corners (a strip) and the per-instance footprint and shape.
  glGenVertexArrays(1, &r->blobVao_);
  glBindVertexArray(r->blobVao_);
  const glm::vec2 corners[] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  glGenBuffers(1, &r->blobCornerBuffer_);
  glBindBuffer(GL_ARRAY_BUFFER, r->blobCornerBuffer_);
  glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(glm::vec2), nullptr);
  glGenBuffers(1, &r->blobBuffer_);
  glBindBuffer(GL_ARRAY_BUFFER, r->blobBuffer_);
  for (GLuint i = 0; i < 2; ++i) {
    glEnableVertexAttribArray(1 + i);
    glVertexAttribPointer(1 + i, 4, GL_FLOAT, GL_FALSE, 2 * sizeof(glm::vec4),
                          reinterpret_cast<void*>(static_cast<uintptr_t>(i * sizeof(glm::vec4))));
    glVertexAttribDivisor(1 + i, 1);
  }
  glBindVertexArray(0);

  glGenVertexArrays(1, &r->dynamicVao_);
  glBindVertexArray(r->dynamicVao_);
  glGenBuffers(1, &r->dynamicBuffer_);
  glBindBuffer(GL_ARRAY_BUFFER, r->dynamicBuffer_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ColoredVertex),
                        reinterpret_cast<void*>(offsetof(ColoredVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ColoredVertex),
                        reinterpret_cast<void*>(offsetof(ColoredVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ColoredVertex),
                        reinterpret_cast<void*>(offsetof(ColoredVertex, color)));
  glBindVertexArray(0);

  std::string fontError;
  r->regular_ = Font::Load(assetDir / "fonts" / "DejaVuSans.ttf", fontError);
  if (!r->regular_)
    LogF(LogLevel::Warning, "popfield: %s; texts are not drawn\n", fontError.c_str());
  r->bold_ = Font::Load(assetDir / "fonts" / "Quicksand-Bold.ttf", fontError);
  if (!r->bold_ && r->regular_)
    LogF(LogLevel::Warning, "popfield: %s; bold texts use the regular font\n", fontError.c_str());

  const GLenum status = glGetError();
  if (status != GL_NO_ERROR) {
    error = "the renderer's set-up failed with GL error " + std::to_string(status);
    return nullptr;
  }
  return r;
}

Renderer::GpuMesh& Renderer::Upload(std::string name, const MeshData& data) {
  auto mesh = std::make_unique<GpuMesh>();
  mesh->name = std::move(name);
  mesh->indexCount = static_cast<GLsizei>(data.indices.size());
  glGenVertexArrays(1, &mesh->vao);
  glBindVertexArray(mesh->vao);
  glGenBuffers(1, &mesh->vertexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, mesh->vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glGenBuffers(1, &mesh->indexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)), data.indices.data(),
               GL_STATIC_DRAW);
  // The per-instance attributes come from the shared instance buffer, refilled for each draw.
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  static_assert(sizeof(InstanceData) == kInstanceVectors * sizeof(glm::vec4));
  for (GLuint i = 0; i < kInstanceVectors; ++i) {
    glEnableVertexAttribArray(kInstanceAttribute + i);
    glVertexAttribPointer(kInstanceAttribute + i, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                          reinterpret_cast<void*>(static_cast<uintptr_t>(i * sizeof(glm::vec4))));
    glVertexAttribDivisor(kInstanceAttribute + i, 1);
  }
  glBindVertexArray(0);
  mesh->order = meshes_.size();
  meshes_.push_back(std::move(mesh));
  return *meshes_.back();
}

Renderer::~Renderer() {
  shadows_.reset();
  for (auto& mesh : meshes_) {
    glDeleteVertexArrays(1, &mesh->vao);
    glDeleteBuffers(1, &mesh->vertexBuffer);
    glDeleteBuffers(1, &mesh->indexBuffer);
  }
  for (auto& [key, video] : videoTextures_) glDeleteTextures(1, &video.id);
  if (instanceBuffer_) glDeleteBuffers(1, &instanceBuffer_);
  if (dynamicVao_) glDeleteVertexArrays(1, &dynamicVao_);
  if (dynamicBuffer_) glDeleteBuffers(1, &dynamicBuffer_);
  if (blobVao_) glDeleteVertexArrays(1, &blobVao_);
  if (blobCornerBuffer_) glDeleteBuffers(1, &blobCornerBuffer_);
  if (blobBuffer_) glDeleteBuffers(1, &blobBuffer_);
  if (regularTexture_) glDeleteTextures(1, &regularTexture_);
  if (boldTexture_) glDeleteTextures(1, &boldTexture_);
}

void Renderer::BeginFrame(glm::ivec2 viewport, glm::vec4 clearColor) {
  viewport_ = glm::max(viewport, glm::ivec2(1));
  stats_ = {};
  opaque_.clear();
  blendedMeshes_.clear();
  blended_.clear();
  blendedVertices_.clear();
  glViewport(0, 0, viewport_.x, viewport_.y);
  glDepthMask(GL_TRUE);
  glClearColor(clearColor.r, clearColor.g, clearColor.b, clearColor.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Renderer::SetView(const glm::mat4& view, const glm::mat4& projection, glm::vec3 eye) {
  view_ = view;
  projection_ = projection;
  eye_ = eye;
}

Renderer::GpuMesh* Renderer::FindMesh(std::string_view name) {
  for (auto& mesh : meshes_)
    if (mesh->name == name) return mesh.get();
  // Not a built-in: say so once.
  if (std::find(unknownMeshes_.begin(), unknownMeshes_.end(), name) == unknownMeshes_.end()) {
    unknownMeshes_.emplace_back(name);
    LogF(LogLevel::Warning, "popfield: no built-in mesh named \"%.*s\"; it is not drawn\n",
         static_cast<int>(name.size()), name.data());
  }
  return nullptr;
}

void Renderer::AddMesh(std::string_view name, const glm::mat4& model, const Material* material,
                       bool castShadows, float sheen) {
  GpuMesh* mesh = FindMesh(name);
  if (!mesh) return;
  const Material& m = material ? *material : PlainMaterial();
  if (m.color.a <= 0) return;
  const float depth = -(view_ * model[3]).z;
  if (mesh->lowDetail && depth > 0) {
    // Half the largest axis of the unit shape, in pixels at that depth.
    const float size = std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                                 glm::length(glm::vec3(model[2]))});
    const float pixels =
        0.5f * size * projection_[1][1] * 0.5f * static_cast<float>(viewport_.y) / depth;
    while (mesh->lowDetail && pixels < mesh->lowDetailBelow) mesh = mesh->lowDetail;
  }
  MeshInstance instance{mesh,    model,
                        m.color, {m.specular, m.shininess, m.unlit ? 1.0f : 0.0f, sheen},
                        depth,   castShadows};
  (m.color.a < 1 ? blendedMeshes_ : opaque_).push_back(instance);
}

void Renderer::AddBlended(BlendPass pass, int order, const Sprite* sprite, bool softDisc,
                          const ColoredVertex* vertices, size_t count) {
  if (count < 3) return;
  glm::vec3 centre(0);
  for (size_t i = 0; i < count; ++i) centre += vertices[i].position;
  centre /= static_cast<float>(count);
  BlendedItem item{static_cast<int>(pass),
                   order,
                   -(view_ * glm::vec4(centre, 1)).z,
                   TextureIdOf(sprite, softDisc),
                   blendedVertices_.size(),
                   count - count % 3,
                   blended_.size()};
  blendedVertices_.insert(blendedVertices_.end(), vertices, vertices + item.count);
  blended_.push_back(item);
}

unsigned Renderer::TextureIdOf(const Sprite* sprite, bool softDisc) {
  if (sprite && !sprite->file.empty()) return textures_->Get(sprite->file).id;
  return softDisc ? textures_->SoftDisc().id : textures_->White().id;
}

void Renderer::DrawWorld() {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // A mirrored view (a left-handed world seen through a right-handed camera) turns the meshes'
  // anticlockwise fronts clockwise on screen.
  glFrontFace(glm::determinant(glm::mat3(view_)) < 0 ? GL_CW : GL_CCW);
  SortInstances();
  DrawShadows();
  if (!opaque_.empty()) {
    UseLitProgram();
    DrawInstances(opaque_);
  }
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  DrawBlendedItems();
  if (!blendedMeshes_.empty()) {
    // Back to front, both faces (the inside shows through); a run of the same mesh is one draw,
    // whose instances are drawn in order.
    glDisable(GL_CULL_FACE);
    UseLitProgram();
    DrawInstances(blendedMeshes_);
  }
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
}

void Renderer::SortInstances() {
  // Nearest first inside each mesh, so that hidden fragments fail the depth test before they
  // are shaded; by the meshes' fixed order, not their addresses, so that every run draws alike.
  std::sort(opaque_.begin(), opaque_.end(), [](const MeshInstance& a, const MeshInstance& b) {
    return a.mesh != b.mesh ? a.mesh->order < b.mesh->order : a.depth < b.depth;
  });
  std::stable_sort(blendedMeshes_.begin(), blendedMeshes_.end(),
                   [](const MeshInstance& a, const MeshInstance& b) { return a.depth > b.depth; });
}

void Renderer::DrawShadows() {
  shadowsOn_ = false;
  casters_.clear();
  blobs_.clear();
  if (!shadowsWanted_ || shadowKind_ == ShadowKind::Off) return;
  const glm::vec3 travel = glm::normalize(light_.direction);
  const bool blobs = shadowKind_ == ShadowKind::Blob && -travel.y > kLowestBlobLight;
  std::vector<ShadowMap::Bounds> bounds;
  for (const MeshInstance& instance : opaque_) {
    if (!instance.castsShadow) continue;
    const float reach = std::max({glm::length(glm::vec3(instance.model[0])),
                                  glm::length(glm::vec3(instance.model[1])),
                                  glm::length(glm::vec3(instance.model[2]))});
    if (!(reach > 0)) continue;  // scaled to nothing (a burst balloon's shell)
    if (blobs && instance.mesh->round) {
      // The sphere seen along the light, on the floor: an ellipse whose short half-axis is the
      // radius, across the light, and whose long one is stretched along it by the slant. Higher
      // up its edge grows softer, widening outwards and inwards alike.
      const glm::vec3 centre(instance.model[3]);
      const float height = centre.y - kFloorHeight;
      if (!(height > 0)) continue;
      const float radius = 0.5f * reach;
      const glm::vec3 at = centre + travel * (height / -travel.y);
      const glm::vec2 level(travel.x, travel.z);
      const float levelLength = glm::length(level);
      const glm::vec2 along = levelLength > 1e-4f ? level / levelLength : glm::vec2(1, 0);
      const float edge = std::clamp(0.1f + 0.04f * height, 0.1f, 0.4f);
      const float grow = 1 + 0.5f * edge;
      const glm::vec2 longAxis = along * (radius * grow / -travel.y);
      const glm::vec2 shortAxis = glm::vec2(-along.y, along.x) * (radius * grow);
      blobs_.emplace_back(at.x, at.z, longAxis.x, longAxis.y);
      blobs_.emplace_back(shortAxis.x, shortAxis.y, edge / grow, 0);
      continue;
    }
    if (shadowsFailed_) continue;
    // A step coarser than the shape drawn: a shadow's soft outline hides the facets, and the
    // pass costs what its vertices cost.
    casters_.push_back(instance);
    if (GpuMesh* coarser = instance.mesh->lowDetail) casters_.back().mesh = coarser;
    bounds.push_back({glm::vec3(instance.model[3]), reach * kUnitMeshRadius});
  }
  if (casters_.empty() || shadowsFailed_) return;
  std::stable_sort(
      casters_.begin(), casters_.end(),
      [](const MeshInstance& a, const MeshInstance& b) { return a.mesh->order < b.mesh->order; });
  if (!shadows_) shadows_ = std::make_unique<ShadowMap>(dialect_);
  if (!shadows_->Fit(light_.direction, view_, projection_, bounds)) return;
  if (HoldsShadowsOfCasters()) {
    shadowsOn_ = true;
    return;
  }
  std::string error;
  if (!shadows_->Begin(ShadowMap::SizeFor(viewport_), error)) {
    LogF(LogLevel::Warning, "popfield: %s; nothing casts shadows\n", error.c_str());
    shadowsFailed_ = true;
    shadows_.reset();
    return;
  }
  // Both faces, pushed back a little along their slope: surfaces facing the light then never
  // shade themselves, and open shapes still cast.
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  DrawInstances(casters_, true);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glEnable(GL_CULL_FACE);
  shadows_->End(viewport_);
  shadowsOn_ = true;
  drawnLight_ = shadows_->LightViewProjection();
  drawnCasters_.clear();
  for (const MeshInstance& caster : casters_) drawnCasters_.emplace_back(caster.mesh, caster.model);
}

bool Renderer::HoldsShadowsOfCasters() const {
  if (!shadows_->Texture() || shadows_->Size() != ShadowMap::SizeFor(viewport_) ||
      shadows_->LightViewProjection() != drawnLight_ || drawnCasters_.size() != casters_.size())
    return false;
  for (size_t i = 0; i < casters_.size(); ++i)
    if (drawnCasters_[i].first != casters_[i].mesh || drawnCasters_[i].second != casters_[i].model)
      return false;
  return true;
}

void Renderer::DropShadowMap() {
  shadows_.reset();
  drawnCasters_.clear();
  shadowsFailed_ = false;
  shadowsOn_ = false;
}

void Renderer::BindShadows(GlProgram& program) {
  glUniform1i(program.Uniform("uShadowMap"), kShadowTextureUnit);
  glUniform1f(program.Uniform("uShadowOn"), shadowsOn_ ? 1.0f : 0.0f);
  glUniform1f(program.Uniform("uShadowLight"), kShadowLight);
  if (!shadows_ || !shadows_->Texture()) return;
  // The map stays bound (whether or not this frame drew one): a shadow sampler must always see
  // a depth texture.
  glActiveTexture(GL_TEXTURE0 + kShadowTextureUnit);
  glBindTexture(GL_TEXTURE_2D, shadows_->Texture());
  glActiveTexture(GL_TEXTURE0);
  glUniformMatrix4fv(program.Uniform("uLightViewProjection"), 1, GL_FALSE,
                     glm::value_ptr(shadows_->LightViewProjection()));
}

void Renderer::UseLitProgram() {
  lit_->Use();
  const glm::mat4 viewProjection = projection_ * view_;
  glUniformMatrix4fv(lit_->Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
  const glm::vec3 toLight = -glm::normalize(light_.direction);
  glUniform3fv(lit_->Uniform("uLightDirection"), 1, glm::value_ptr(toLight));
  const glm::vec3 lightColor = light_.color * light_.intensity;
  glUniform3fv(lit_->Uniform("uLightColor"), 1, glm::value_ptr(lightColor));
  glUniform3fv(lit_->Uniform("uAmbient"), 1, glm::value_ptr(light_.ambient));
  glUniform3fv(lit_->Uniform("uCameraPosition"), 1, glm::value_ptr(eye_));
  BindShadows(*lit_);
  // Three texels along the normal: enough against a surface shading itself at any slope.
  glUniform1f(lit_->Uniform("uShadowNormalOffset"),
              shadows_ ? 3.0f * shadows_->TexelWorldSize() : 0.0f);
}

void Renderer::DrawInstances(const std::vector<MeshInstance>& list, bool shadowPass) {
  // One draw per run of the same mesh, each refilling the shared instance buffer from its start.
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  for (size_t first = 0; first < list.size();) {
    size_t last = first;
    instanceData_.clear();
    while (last < list.size() && list[last].mesh == list[first].mesh) {
      instanceData_.push_back({list[last].model, list[last].color, list[last].surface});
      ++last;
    }
    GpuMesh& mesh = *list[first].mesh;
    glBindVertexArray(mesh.vao);
    StreamUpload(instanceData_.data(), instanceData_.size() * sizeof(InstanceData));
    const auto count = static_cast<GLsizei>(last - first);
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, count);
    ++stats_.drawCalls;
    if (shadowPass) {
      stats_.shadowCasters += count;
    } else {
      stats_.meshInstances += count;
      stats_.meshTriangles += count * (mesh.indexCount / 3);
    }
    first = last;
  }
}

void Renderer::DrawBlobShadows() {
  if (blobs_.empty()) return;
  const auto count = static_cast<GLsizei>(blobs_.size() / 2);
  blob_->Use();
  const glm::mat4 viewProjection = projection_ * view_;
  glUniformMatrix4fv(blob_->Uniform("uViewProjection"), 1, GL_FALSE,
                     glm::value_ptr(viewProjection));
  glUniform1f(blob_->Uniform("uFloorHeight"), kFloorHeight);
  // As dark as the map's shadow on a level floor, and of its tint.
  const glm::vec3 keep = PlayfieldShadowKeepByChannel();
  glUniform3fv(blob_->Uniform("uKeep"), 1, glm::value_ptr(keep));
  glUniform1f(blob_->Uniform("uDepthBias"), kBlobDepthBias);
  BindShadows(*blob_);
  glBindVertexArray(blobVao_);
  glBindBuffer(GL_ARRAY_BUFFER, blobBuffer_);
  StreamUpload(blobs_.data(), blobs_.size() * sizeof(glm::vec4));
  glDisable(GL_CULL_FACE);
  glDisable(GL_POLYGON_OFFSET_FILL);
  // The nearest blob depth at each pixel, then that blob alone darkens it.
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, count);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_EQUAL);
  glBlendFuncSeparate(GL_ZERO, GL_SRC_COLOR, GL_ZERO, GL_ONE);
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, count);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthFunc(GL_LEQUAL);
  stats_.drawCalls += 2;
  stats_.shadowBlobs += count;
}

void Renderer::DrawBlendedItems() {
  std::sort(blended_.begin(), blended_.end(), [](const BlendedItem& a, const BlendedItem& b) {
    if (a.pass != b.pass) return a.pass < b.pass;
    if (a.order != b.order) return a.order < b.order;
    if (a.depth != b.depth) return a.depth > b.depth;
    return a.sequence < b.sequence;
  });
  // Blob shadows go over the sprites on the playfield (paint darkens with the floor under it)
  // and under what flies above it.
  const auto above = std::find_if(blended_.begin(), blended_.end(), [](const BlendedItem& item) {
    return item.pass != static_cast<int>(BlendPass::Sprites);
  });
  const auto split = static_cast<size_t>(above - blended_.begin());
  DrawBlendedRange(0, split);
  DrawBlobShadows();
  DrawBlendedRange(split, blended_.size());
}

void Renderer::DrawBlendedRange(size_t firstItem, size_t lastItem) {
  if (firstItem >= lastItem) return;
  glDisable(GL_CULL_FACE);
  textured_->Use();
  const glm::mat4 viewProjection = projection_ * view_;
  glUniformMatrix4fv(textured_->Uniform("uViewProjection"), 1, GL_FALSE,
                     glm::value_ptr(viewProjection));
  glUniform1i(textured_->Uniform("uTexture"), 0);
  BindShadows(*textured_);
  int pass = -1;
  {
    Batcher batch(*textured_, dynamicVao_, dynamicBuffer_, stats_);
    for (size_t i = firstItem; i < lastItem; ++i) {
      const BlendedItem& item = blended_[i];
      if (item.pass != pass) {
        batch.Flush();
        pass = item.pass;
        // Sprites lie on the playfield: pull them towards the eye so the floor never shows
        // through.
        // They take the playfield's shadow too, keeping what ambient light alone gives it.
        if (pass == static_cast<int>(BlendPass::Sprites)) {
          glEnable(GL_POLYGON_OFFSET_FILL);
          glPolygonOffset(-1.0f, -4.0f);
          glUniform1f(textured_->Uniform("uShadowKeep"), PlayfieldShadowKeep());
        } else {
          glDisable(GL_POLYGON_OFFSET_FILL);
          glUniform1f(textured_->Uniform("uShadowKeep"), 0.0f);
        }
      }
      batch.Use(item.texture, 0, {1, 1});
      batch.Vertices().insert(batch.Vertices().end(), blendedVertices_.begin() + item.first,
                              blendedVertices_.begin() + item.first + item.count);
      stats_.blendedTriangles += static_cast<int>(item.count / 3);
    }
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glUniform1f(textured_->Uniform("uShadowKeep"), 0.0f);
}

glm::vec3 Renderer::PlayfieldShadowKeepByChannel() const {
  const float up = std::max(-glm::normalize(light_.direction).y, 0.0f);
  const glm::vec3 direct = light_.color * light_.intensity * up;
  const glm::vec3 lit = light_.ambient + direct;
  const glm::vec3 shaded = light_.ambient + direct * kShadowLight;
  return glm::clamp(shaded / glm::max(lit, glm::vec3(1e-3f)), glm::vec3(0.05f), glm::vec3(1.0f));
}

float Renderer::PlayfieldShadowKeep() const {
  // What a level surface lit from above keeps in the shade, as the lit shader works it out.
  const float up = std::max(-glm::normalize(light_.direction).y, 0.0f);
  const glm::vec3 direct = light_.color * light_.intensity * up;
  const float lit = glm::dot(light_.ambient + direct, glm::vec3(1));
  const float shaded = glm::dot(light_.ambient + direct * kShadowLight, glm::vec3(1));
  return std::clamp(shaded / std::max(lit, 1e-3f), 0.05f, 1.0f);
}

unsigned Renderer::FontTexture(Font& font, unsigned& texture, unsigned long long& version) {
  if (texture && version == font.AtlasVersion()) return texture;
  // A new texture for every change of the atlas: re-filling the one that queued frames still
  // read would make the driver wait for them (a visible hitch when a new glyph appears).
  if (texture) glDeleteTextures(1, &texture);
  glGenTextures(1, &texture);
  version = font.AtlasVersion();
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const glm::ivec2 size = font.AtlasSize();
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size.x, size.y, 0, GL_RED, GL_UNSIGNED_BYTE,
               font.AtlasPixels().data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture;
}

void Renderer::DrawInterface(const std::vector<UiElement>& elements, glm::ivec2 screen) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  textured_->Use();
  const glm::vec2 size(glm::max(screen, glm::ivec2(1)));
  const glm::mat4 ortho = glm::ortho(0.0f, size.x, size.y, 0.0f, -1.0f, 1.0f);
  glUniformMatrix4fv(textured_->Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(ortho));
  glUniform1i(textured_->Uniform("uTexture"), 0);
  glUniform1f(textured_->Uniform("uShadowKeep"), 0.0f);
  {
    Batcher batch(*textured_, dynamicVao_, dynamicBuffer_, stats_);
    for (const UiElement& element : elements) {
      if (element.video) DrawVideo(element, batch);
      if (const Image* image = element.image) {
        glm::vec4 color = image->color;
        if (element.button && element.button->IsPressed())
          color = glm::vec4(glm::vec3(color) * element.button->pressedTint, color.a);
        if (color.a > 0) {
          glm::vec2 min = element.min, max = element.max;
          const Sprite* sprite = image->sprite.get();
          if (image->preserveAspect && sprite && sprite->width > 0 && sprite->height > 0)
            FitAspect(static_cast<float>(sprite->width) / static_cast<float>(sprite->height), min,
                      max);
          auto toScreen = [&](glm::vec2 p) {
            return glm::vec3(glm::vec2(element.toScreen * glm::vec3(p, 1)), 0);
          };
          batch.Use(TextureIdOf(sprite, false), 0, {1, 1});
          const Sprite whole;
          const Sprite& picture = sprite ? *sprite : whole;
          for (const SliceCell& cell : SliceCells(*image, min, max))
            PushQuad(batch.Vertices(),
                     {toScreen(cell.min), toScreen({cell.max.x, cell.min.y}), toScreen(cell.max),
                      toScreen({cell.min.x, cell.max.y})},
                     {picture.Uv(cell.uvMin), picture.Uv({cell.uvMax.x, cell.uvMin.y}),
                      picture.Uv(cell.uvMax), picture.Uv({cell.uvMin.x, cell.uvMax.y})},
                     color);
          ++stats_.interfaceElements;
        }
      }
      if (element.text) DrawText(element, batch);
    }
  }
  ForgetUnseenVideos();
  glEnable(GL_DEPTH_TEST);
}

void Renderer::DrawVideo(const UiElement& element, Batcher& batch) {
  VideoPlayer& player = *element.video;
  const VideoFrame* frame = player.CurrentFrame();
  if (!frame || frame->width <= 0 || frame->height <= 0) return;
  const HandleId handle = player.GetHandleId();
  VideoTexture& texture = videoTextures_[{handle.index, handle.generation}];
  texture.seen = true;
  const uint64_t version = player.FrameVersion();
  if (!texture.id || texture.version != version) {
    // A fresh texture for every picture: re-filling one that queued frames still read would
    // make the driver wait for them.
    if (texture.id) glDeleteTextures(1, &texture.id);
    glGenTextures(1, &texture.id);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, frame->width, frame->height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, frame->rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    texture.version = version;
  }
  // The picture keeps its own aspect.
  glm::vec2 min = element.min, max = element.max;
  FitAspect(static_cast<float>(frame->width) / static_cast<float>(frame->height), min, max);
  auto toScreen = [&](glm::vec2 p) {
    return glm::vec3(glm::vec2(element.toScreen * glm::vec3(p, 1)), 0);
  };
  batch.Use(texture.id, 0, {1, 1});
  PushQuad(batch.Vertices(),
           {toScreen(min), toScreen({max.x, min.y}), toScreen(max), toScreen({min.x, max.y})},
           {glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(1, 1), glm::vec2(0, 1)}, glm::vec4(1));
  ++stats_.interfaceElements;
}

void Renderer::ForgetUnseenVideos() {
  for (auto it = videoTextures_.begin(); it != videoTextures_.end();) {
    if (it->second.seen) {
      it->second.seen = false;
      ++it;
      continue;
    }
    glDeleteTextures(1, &it->second.id);
    it = videoTextures_.erase(it);
  }
}

void Renderer::DrawText(const UiElement& element, Batcher& batch) {
  const Text& text = *element.text;
  if (text.text.empty() || text.color.a <= 0 || !(text.fontSize > 0)) return;
  const bool bold = text.bold && bold_;
  Font* font = bold ? bold_.get() : regular_.get();
  if (!font) return;
  std::vector<GlyphQuad> quads;
  font->Layout(text.text, {text.fontSize, text.align, text.verticalAlign, text.lineSpacing},
               element.min, element.max, quads);
  if (quads.empty()) return;
  // Laying out may have added glyphs: the upload comes after, before anything is drawn with it.
  batch.Flush();
  const GLuint texture = bold ? FontTexture(*font, boldTexture_, boldVersion_)
                              : FontTexture(*font, regularTexture_, regularVersion_);
  batch.Use(texture, 1, 1.0f / glm::vec2(font->AtlasSize()));
  auto toScreen = [&](glm::vec2 p) {
    return glm::vec3(glm::vec2(element.toScreen * glm::vec3(p, 1)), 0);
  };
  for (const GlyphQuad& q : quads) {
    PushQuad(batch.Vertices(),
             {toScreen(q.min), toScreen({q.max.x, q.min.y}), toScreen(q.max),
              toScreen({q.min.x, q.max.y})},
             {q.uvMin, glm::vec2(q.uvMax.x, q.uvMin.y), q.uvMax, glm::vec2(q.uvMin.x, q.uvMax.y)},
             text.color);
  }
  ++stats_.interfaceElements;
}

}  // namespace engine
