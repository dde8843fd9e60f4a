// The OpenGL renderer: built-in meshes drawn instanced with one directional light and ambient,
// the light's shadows from the meshes that cast them onto everything lit (and onto the sprites on
// the playfield), coloured textured triangles for sprites, trails and particles (blended, sorted),
// and the 2D interface on top. It knows nothing of the scene: the render system hands it what to
// draw each frame. Needs a current OpenGL 3.3 core (or ES 3.0) context for its whole life.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Shaders.h"
#include "engine/render/ShadowKind.h"

namespace engine {

class Font;
class GlProgram;
class ShadowMap;
class TextureCache;
struct MeshData;
struct Sprite;
struct UiElement;

struct LightSettings {
  glm::vec3 direction = glm::normalize(glm::vec3(0.3f, -1.0f, 0.45f));  // the way light travels
  glm::vec3 color{1, 1, 1};
  float intensity = 0.85f;
  glm::vec3 ambient{0.42f, 0.44f, 0.48f};
};

struct ColoredVertex {
  glm::vec3 position;
  glm::vec2 uv;
  glm::vec4 color;
};

struct RenderStats {
  int drawCalls = 0;
  int shadowCasters = 0;  // instances drawn into the shadow map (their draws count in drawCalls)
  int shadowBlobs = 0;    // spheres' soft shadows laid on the playfield (the blob kind)
  int meshInstances = 0;
  int meshTriangles = 0;  // of the meshes drawn, each at the detail chosen for its size on screen
  int blendedTriangles = 0;
  int interfaceElements = 0;
};

// Which blended pass an item belongs to; earlier passes are drawn first.
enum class BlendPass { Sprites = 0, Trails = 1, Particles = 2 };

class Renderer {
 public:
  // Builds the shaders (in the dialect of the current context), meshes and fonts; nothing with
  // `error` set when the GL is unusable. Missing fonts are reported once and leave texts undrawn.
  static std::unique_ptr<Renderer> Create(const std::filesystem::path& assetDir,
                                          ShaderDialect dialect, std::string& error);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Clears the viewport and forgets the previous frame's lists.
  void BeginFrame(glm::ivec2 viewport, glm::vec4 clearColor);

  // The world pass: a camera, a light, then what to draw.
  void SetView(const glm::mat4& view, const glm::mat4& projection, glm::vec3 eye);
  void SetLight(const LightSettings& light) { light_ = light; }
  // `mesh` is a built-in mesh name; an unknown name is reported once and skipped. An opaque mesh
  // that `castShadows` darkens what lies behind it from the light; `sheen` (0..1) gives it the
  // sharp highlight and bright rim of a polished, rounded surface.
  void AddMesh(std::string_view mesh, const glm::mat4& model, const Material* material,
               bool castShadows = true, float sheen = 0);
  // Whether meshes cast shadows at all (on unless switched off).
  void SetShadows(bool on) { shadowsWanted_ = on; }
  // How they are drawn (the map unless set); Off is the same as SetShadows(false).
  void SetShadowKind(ShadowKind kind) { shadowKind_ = kind; }
  ShadowKind GetShadowKind() const { return shadowKind_; }
  // Drops the shadow map's GPU objects (after a lost context, say); the next frame that needs
  // the map makes them again.
  void DropShadowMap();
  // Triangles (three vertices each) blended over the opaque world, textured by `sprite` (none:
  // plain colour, or the soft particle disc when `softDisc`). Items are drawn by pass, then by
  // order, then farthest first.
  void AddBlended(BlendPass pass, int order, const Sprite* sprite, bool softDisc,
                  const ColoredVertex* vertices, size_t count);
  // Draws the world lists.
  void DrawWorld();

  // The interface, over everything, in the layout's order.
  void DrawInterface(const std::vector<UiElement>& elements, glm::ivec2 screen);

  const RenderStats& Stats() const { return stats_; }
  const glm::mat4& View() const { return view_; }
  glm::vec3 Eye() const { return eye_; }
  Font* RegularFont() { return regular_.get(); }
  Font* BoldFont() { return bold_.get(); }
  TextureCache& Textures() { return *textures_; }

 private:
  struct GpuMesh;
  struct MeshInstance;
  struct InstanceData;
  struct BlendedItem;
  class Batcher;

  Renderer() = default;
  GpuMesh* FindMesh(std::string_view name);
  GpuMesh& Upload(std::string name, const MeshData& data);
  void SortInstances();
  // The shadow map for this frame's opaque casters; leaves shadowsOn_ saying whether there is one.
  void DrawShadows();
  // Whether the map already holds this frame's casters seen from this frame's light.
  bool HoldsShadowsOfCasters() const;
  void UseLitProgram();
  // The shadow uniforms of `program` (lit or textured) and the map on texture unit 1.
  void BindShadows(GlProgram& program);
  void DrawInstances(const std::vector<MeshInstance>& list, bool shadowPass = false);
  // The soft discs of this frame's round casters on the playfield (the blob kind).
  void DrawBlobShadows();
  void DrawBlendedItems();
  void DrawBlendedRange(size_t first, size_t last);
  // The part of its colour a sprite on the playfield keeps in full shadow.
  float PlayfieldShadowKeep() const;
  // The same for each colour channel (the ambient light's tint shows in a shadow).
  glm::vec3 PlayfieldShadowKeepByChannel() const;
  void DrawText(const UiElement& element, Batcher& batch);
  void DrawVideo(const UiElement& element, Batcher& batch);
  void ForgetUnseenVideos();
  unsigned TextureIdOf(const Sprite* sprite, bool softDisc);
  unsigned FontTexture(Font& font, unsigned& texture, unsigned long long& version);

  ShaderDialect dialect_ = ShaderDialect::Core330;
  std::unique_ptr<GlProgram> lit_, textured_, blob_;
  // Made on first use; dropping it drops all its GPU objects.
  std::unique_ptr<ShadowMap> shadows_;
  bool shadowsWanted_ = true;
  ShadowKind shadowKind_ = ShadowKind::Map;
  bool shadowsOn_ = false;      // this frame's map is drawn
  bool shadowsFailed_ = false;  // the GL refused a map once: no more tries
  std::vector<MeshInstance> casters_;
  // This frame's blobs, as the blob shader reads them per instance: the footprint and shape.
  std::vector<glm::vec4> blobs_;
  unsigned blobVao_ = 0, blobCornerBuffer_ = 0, blobBuffer_ = 0;
  // What the map holds now: the light's matrix and the casters it was drawn from. A frame that
  // would draw the same again (nothing that casts has moved, nor the view) keeps it.
  glm::mat4 drawnLight_{0};
  std::vector<std::pair<const GpuMesh*, glm::mat4>> drawnCasters_;
  std::unique_ptr<TextureCache> textures_;
  std::unique_ptr<Font> regular_, bold_;
  unsigned regularTexture_ = 0, boldTexture_ = 0;
  unsigned long long regularVersion_ = 0, boldVersion_ = 0;
  // One texture per clip on screen, keyed by its player's handle; dropped in the first frame
  // the clip is not drawn.
  struct VideoTexture {
    unsigned id = 0;
    uint64_t version = 0;
    bool seen = false;
  };
  std::map<std::pair<uint32_t, uint32_t>, VideoTexture> videoTextures_;
  std::vector<std::unique_ptr<GpuMesh>> meshes_;
  std::vector<std::string> unknownMeshes_;
  unsigned instanceBuffer_ = 0;
  unsigned dynamicVao_ = 0, dynamicBuffer_ = 0;

  glm::ivec2 viewport_{1, 1};
  glm::mat4 view_{1}, projection_{1};
  glm::vec3 eye_{0};
  LightSettings light_;
  std::vector<MeshInstance> opaque_, blendedMeshes_;
  std::vector<InstanceData> instanceData_;
  std::vector<BlendedItem> blended_;
  std::vector<ColoredVertex> blendedVertices_;
  RenderStats stats_;
};

}  // namespace engine
