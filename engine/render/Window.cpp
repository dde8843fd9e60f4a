#include "engine/render/Window.h"

#include <fcntl.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/render/Gl.h"

namespace engine {

namespace {

// The context this build draws with, and so the shader dialect its renderer compiles.
#if defined(POPFIELD_GLES)
constexpr int kProfile = SDL_GL_CONTEXT_PROFILE_ES;
constexpr int kMinorVersion = 0;
constexpr ShaderDialect kDialect = ShaderDialect::Es300;
constexpr const char* kContextName = "an OpenGL ES 3.0 (WebGL 2)";
#else
constexpr int kProfile = SDL_GL_CONTEXT_PROFILE_CORE;
constexpr int kMinorVersion = 3;
constexpr ShaderDialect kDialect = ShaderDialect::Core330;
constexpr const char* kContextName = "an OpenGL 3.3";
#endif

}  // namespace

std::unique_ptr<Window> Window::Open(const WindowSettings& settings, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("cannot start the video system: ") + SDL_GetError();
    return nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, kProfile);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kMinorVersion);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (settings.hidden) flags |= SDL_WINDOW_HIDDEN;

  std::unique_ptr<Window> window(new Window());
  window->window_ =
      SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       settings.width, settings.height, flags);
  if (!window->window_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  window->context_ = SDL_GL_CreateContext(window->window_);
  if (!window->context_) {
    error = std::string("cannot create ") + kContextName + " context: " + SDL_GetError();
    return nullptr;
  }
  window->dialect_ = kDialect;
#if defined(__EMSCRIPTEN__)
  // A page draws when the browser asks for a frame, which is its refresh already; the swap
  // interval would set the timing of a main loop that does not exist yet.
  window->vsync_ = true;
#else
  window->vsync_ = settings.vsync && SDL_GL_SetSwapInterval(1) == 0;
  if (!window->vsync_) SDL_GL_SetSwapInterval(0);
#endif
  return window;
}

Window::~Window() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool Window::PumpEvents() {
  bool open = true;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT) open = false;
    for (const auto& [id, listener] : listeners_) listener(event);
  }
  return open;
}

int Window::AddEventListener(std::function<void(const SDL_Event&)> listener) {
  listeners_.emplace_back(nextListenerId_, std::move(listener));
  return nextListenerId_++;
}

void Window::RemoveEventListener(int id) {
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

glm::ivec2 Window::DrawableSize() const {
  glm::ivec2 size;
  SDL_GL_GetDrawableSize(window_, &size.x, &size.y);
  return size;
}

glm::ivec2 Window::WindowSize() const {
  glm::ivec2 size;
  SDL_GetWindowSize(window_, &size.x, &size.y);
  return size;
}

bool Window::IsHidden() const {
  return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

void Window::Present() {
  // A swap of a surface without a front buffer (the offscreen driver's) does not flush: the
  // software GL driver then queued some forty frames of drawing on one core and drew them all in
  // one frame that lasted a third of a second. In an X window the flush costs nothing more: the
  // swap there waits for the frame to be drawn anyway, to copy it to the server, which is why a
  // window's frame pays the drawing that offscreen runs a frame or two behind (measured the same
  // with and without this flush).
  glFlush();
  SDL_GL_SwapWindow(window_);
}

void Window::MakeCurrent() {
  SDL_GL_MakeCurrent(window_, context_);
}

std::vector<unsigned char> Window::ReadPixels(glm::ivec2& size) const {
  size = DrawableSize();
  std::vector<unsigned char> pixels(static_cast<size_t>(size.x) * size.y * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL's rows run bottom-up; images run top-down.
  const size_t row = static_cast<size_t>(size.x) * 4;
  for (int y = 0; y < size.y / 2; ++y)
    std::swap_ranges(pixels.begin() + y * row, pixels.begin() + (y + 1) * row,
                     pixels.begin() + (size.y - 1 - y) * row);
  return pixels;
}

namespace {

bool WriteAll(int fd, const std::string& bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// Writes `bytes` as the whole content of `path`, or fails with the system's reason in `why`.
// A path that names a file or nothing gets a temporary file beside it, renamed over it once
// written, synced and closed: a full disk never leaves a cut-off file at the path, and what was
// there before stays until the new one is whole. Anything else (a device, a pipe) cannot be
// replaced and is written in place.
bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& why) {
  std::error_code ec;
  std::filesystem::path target = path;
  if (std::filesystem::is_symlink(target, ec)) {
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(target, ec);
    if (!ec) target = resolved;
  }
  const std::filesystem::file_status status = std::filesystem::status(target, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    bool ok = fd >= 0 && WriteAll(fd, bytes);
    if (!ok) why = std::strerror(errno);
    if (fd >= 0 && ::close(fd) != 0 && ok) {
      why = std::strerror(errno);
      ok = false;
    }
    return ok;
  }
  static std::atomic<unsigned> serial{0};
  const std::string temp =
      target.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  if (!ok) why = std::strerror(errno);
  if (::close(fd) != 0 && ok) {
    why = std::strerror(errno);
    ok = false;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    why = std::strerror(errno);
    ok = false;
  }
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace

bool WritePng(const std::string& path, const std::vector<unsigned char>& rgba, glm::ivec2 size,
              std::string& error) {
  std::string png;
  const auto append = [](void* context, void* data, int length) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(length));
  };
  if (!stbi_write_png_to_func(append, &png, size.x, size.y, 4, rgba.data(), size.x * 4)) {
    error = "cannot encode the screenshot for " + path;
    return false;
  }
  std::string why;
  if (!WriteWholeFile(path, png, why)) {
    error = "cannot write the screenshot " + path + ": " + why;
    return false;
  }
  return true;
}

}  // namespace engine
