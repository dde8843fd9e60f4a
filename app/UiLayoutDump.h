// The --ui-layout output: at the end of a run, every visible interface element of the last frame
// as JSON, so that tests and tools can check the screens' geometry (overlaps, reachable controls,
// where a text sits to measure its contrast) without reading pixels.
//
// {"screen": [W, H], "elements": [{"path": "Canvas/Lobby/Settings Button", "kind": "button",
//  "rect": [x, y, w, h], "touch": true, "text": ""}, ...]}
// Elements come in drawing order (later ones are drawn over earlier ones); "rect" is the
// element's screen bounds in pixels (y down); "kind" is "button", "text", "video" or "image";
// "touch" says whether a finger there is taken by the interface; "text" is the element's own
// words ("" for none) and, for a text, "fontSize" (its em size in screen pixels) and "color"
// (red, green, blue, alpha in 0..1). Invisible elements (transparent, empty, scaled to nothing) are
// left out unless they take touches.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace engine {
class UiSystem;
}

namespace app {

class UiLayoutDump {
 public:
  // Makes the file now, so that a bad name stops the run before it plays. Returns nothing with
  // one line in `error` when it cannot be made.
  static std::unique_ptr<UiLayoutDump> Open(const std::string& file, std::string& error);
  ~UiLayoutDump();
  UiLayoutDump(const UiLayoutDump&) = delete;
  UiLayoutDump& operator=(const UiLayoutDump&) = delete;

  // Lays the interface out now and writes it. False, with one line in `error`, when the write
  // fails (a full disk).
  bool Write(engine::UiSystem& ui, std::string& error);

 private:
  UiLayoutDump(std::FILE* file, std::string name) : file_(file), name_(std::move(name)) {}
  std::FILE* file_;
  std::string name_;
};

}  // namespace app
