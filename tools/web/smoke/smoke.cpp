// Smoke check of the browser build's tool chain and libraries: one small program built with em++
// against the cached SDL2, Bullet, SQLite and stb and the staged header-only libraries, run in a
// headless browser. It opens a WebGL 2 context through SDL and reads back the colour it cleared
// to, drops a sphere onto a floor with Bullet one fixed step per frame, keeps a value in SQLite in
// WAL mode (as the save store does), round-trips a PNG through stb and catches a JSON parse error
// (which only works when WebAssembly exceptions are on everywhere). Each check prints one line
// "smoke: <name> ok|FAIL <detail>"; the last line is "smoke: done <n> failed", which the page
// reports back to the test server.
#include <GLES3/gl3.h>
#include <SDL.h>
#include <btBulletDynamicsCommon.h>
#include <emscripten.h>
#include <sqlite3.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <glm/glm.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

int failures = 0;

void Report(const char* name, bool ok, const std::string& detail) {
  if (!ok) ++failures;
  std::printf("smoke: %s %s %s\n", name, ok ? "ok" : "FAIL", detail.c_str());
}

// The colour every frame is cleared to; the read-back must find it.
constexpr float kClear[3] = {0.2f, 0.6f, 0.3f};

class FallingSphere {
 public:
  FallingSphere()
      : dispatcher_(&config_),
        world_(&dispatcher_, &broadphase_, &solver_, &config_),
        floorShape_(btVector3(0, 1, 0), 0),
        sphereShape_(0.5f) {
    world_.setGravity(btVector3(0, -9.81f, 0));
    floor_ = std::make_unique<btRigidBody>(0.0f, nullptr, &floorShape_);
    world_.addRigidBody(floor_.get());
    btVector3 inertia;
    sphereShape_.calculateLocalInertia(1.0f, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &sphereShape_, inertia);
    info.m_startWorldTransform.setOrigin(btVector3(0, 5, 0));
    sphere_ = std::make_unique<btRigidBody>(info);
    world_.addRigidBody(sphere_.get());
  }
  ~FallingSphere() {
    world_.removeRigidBody(sphere_.get());
    world_.removeRigidBody(floor_.get());
  }

  void Step() { world_.stepSimulation(1.0f / 60.0f, 0); }
  float Height() const { return sphere_->getWorldTransform().getOrigin().y(); }

 private:
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_;
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld world_;
  btStaticPlaneShape floorShape_;
  btSphereShape sphereShape_;
  std::unique_ptr<btRigidBody> floor_;
  std::unique_ptr<btRigidBody> sphere_;
};

struct Smoke {
  SDL_Window* window = nullptr;
  FallingSphere physics;
  float startHeight = 0;
  int frame = 0;
};

// Lives as long as the page: the frame loop outlives main().
std::unique_ptr<Smoke> smoke;

void CheckGl() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  smoke->window = SDL_CreateWindow("smoke", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 320,
                                   240, SDL_WINDOW_OPENGL);
  const SDL_GLContext context = smoke->window ? SDL_GL_CreateContext(smoke->window) : nullptr;
  if (!context) {
    Report("webgl2", false, SDL_GetError());
    return;
  }
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  Report("webgl2", version && std::string(version).find("WebGL 2") != std::string::npos,
         version ? version : "no GL version");
}

// Reads the centre pixel in the frame it was cleared (before the page composites it).
void CheckClearColour() {
  glViewport(0, 0, 320, 240);
  glClearColor(kClear[0], kClear[1], kClear[2], 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  unsigned char pixel[4] = {};
  glReadPixels(160, 120, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  bool ok = glGetError() == GL_NO_ERROR;
  for (int i = 0; i < 3; ++i) ok = ok && std::abs(pixel[i] - kClear[i] * 255.0f) <= 1.0f;
  Report("clear", ok,
         "rgb " + std::to_string(pixel[0]) + "," + std::to_string(pixel[1]) + "," +
             std::to_string(pixel[2]));
}

// The save store's pattern: WAL journal, full sync, a commit, then a second connection reads.
void CheckSqlite() {
  const char* path = "/tmp/smoke.db";
  sqlite3* db = nullptr;
  std::string mode, read;
  if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &stmt, nullptr);
    if (stmt && sqlite3_step(stmt) == SQLITE_ROW)
      mode = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_exec(db,
                 "PRAGMA synchronous=FULL; CREATE TABLE kv(k TEXT PRIMARY KEY, v TEXT);"
                 "INSERT INTO kv VALUES('stage', '17');",
                 nullptr, nullptr, nullptr);
  }
  sqlite3* second = nullptr;
  if (sqlite3_open_v2(path, &second, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(second, "SELECT v FROM kv WHERE k='stage'", -1, &stmt, nullptr);
    if (stmt && sqlite3_step(stmt) == SQLITE_ROW)
      read = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
  }
  const std::string error = sqlite3_errmsg(second ? second : db);
  sqlite3_close_v2(second);
  sqlite3_close_v2(db);
  const bool ok = mode == "wal" && read == "17";
  Report("sqlite", ok,
         std::string(sqlite3_libversion()) + " journal " + mode + " read '" + read + "'" +
             (ok ? "" : " " + error));
}

void CheckStb() {
  const unsigned char image[2 * 2 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  std::vector<unsigned char> png;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<unsigned char>*>(context);
        out->insert(out->end(), static_cast<unsigned char*>(data),
                    static_cast<unsigned char*>(data) + size);
      },
      &png, 2, 2, 3, image, 2 * 3);
  int width = 0, height = 0, channels = 0;
  unsigned char* back = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width,
                                              &height, &channels, 3);
  const bool ok = back && width == 2 && height == 2 && std::equal(image, image + 12, back);
  stbi_image_free(back);
  Report("stb", ok, std::to_string(png.size()) + " PNG bytes");
}

void CheckExceptions() {
  std::string caught;
  try {
    (void)nlohmann::json::parse("{\"stage\": ");
  } catch (const nlohmann::json::parse_error& e) {
    caught = "parse_error at byte " + std::to_string(e.byte);
  }
  const glm::vec3 up = glm::cross(glm::vec3(1, 0, 0), glm::vec3(0, 0, 1));
  Report("exceptions", !caught.empty() && up.y == -1.0f, caught.empty() ? "not caught" : caught);
}

// One fixed physics step per frame, as the game steps; after 90 frames (1.5 s) the sphere
// (radius 0.5, dropped from 5) must rest on the floor.
void Frame() {
  smoke->physics.Step();
  glClearColor(kClear[0], kClear[1], kClear[2], 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  if (++smoke->frame < 90) return;
  emscripten_cancel_main_loop();
  const float height = smoke->physics.Height();
  Report("bullet", std::abs(height - 0.5f) < 0.05f,
         "height " + std::to_string(smoke->startHeight) + " -> " + std::to_string(height) +
             " after " + std::to_string(smoke->frame) + " steps");
  std::printf("smoke: done %d failed\n", failures);
}

}  // namespace

int main() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    Report("sdl", false, SDL_GetError());
    std::printf("smoke: done %d failed\n", failures);
    return 0;
  }
  smoke = std::make_unique<Smoke>();
  smoke->startHeight = smoke->physics.Height();
  CheckGl();
  if (smoke->window) CheckClearColour();
  CheckSqlite();
  CheckStb();
  CheckExceptions();
  emscripten_set_main_loop(Frame, 0, false);
  return 0;
}
