/*
 * Writes the interface's geometry as one JSON document. Open creates the file; Write asks the
 * UiSystem for its layout, drops elements that neither show nor take touches, turns the others
 * into screen rectangles with kind and text, and closes the file. The object owns the file handle
 * until Write or the destructor closes it, so Write may be called once per dump.
 */
#include "app/UiLayoutDump.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace app {

namespace {

constexpr float kVisibleAlpha = 1e-3f;

std::string PathOf(const engine::Object& object) {
  std::string path = object.GetName();
  for (const engine::Object* up = object.GetParent(); up; up = up->GetParent())
    path = up->GetName() + "/" + path;
  return path;
}

const char* KindOf(const engine::UiElement& element) {
  // The order decides for elements with several parts: a button with a label is a "button", but
  // once it is not interactable it counts as its text, video or image.
  if (element.button && element.button->interactable) return "button";
  if (element.text && !element.text->text.empty()) return "text";
  if (element.video) return "video";
  return "image";
}

bool IsVisible(const engine::UiElement& element) {
  if (element.image && element.image->color.a > kVisibleAlpha) return true;
  if (element.text && !element.text->text.empty() && element.text->color.a > kVisibleAlpha)
    return true;
  return element.video != nullptr;
}

}  // namespace

std::unique_ptr<UiLayoutDump> UiLayoutDump::Open(const std::string& file, std::string& error) {
  std::FILE* out = std::fopen(file.c_str(), "w");
  if (!out) {
    error = "cannot write the interface layout to '" + file + "': " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<UiLayoutDump>(new UiLayoutDump(out, file));
}

UiLayoutDump::~UiLayoutDump() {
  if (file_) std::fclose(file_);
}

bool UiLayoutDump::Write(engine::UiSystem& ui, std::string& error) {
  nlohmann::ordered_json elements = nlohmann::ordered_json::array();
  for (const engine::UiElement& element : ui.Layout()) {
    const bool touch = element.IsHitTarget();
    if (!touch && !IsVisible(element)) continue;
    // Starts inside out so that the first corner replaces both. Corners (10,20), (110,20),
    // (110,60), (10,60) give the rect 10, 20, 100, 40; a rotated element gets the upright box
    // around it.
    glm::vec2 low(1e30f), high(-1e30f);
    for (const glm::vec2& corner : element.ScreenCorners()) {
      low = glm::min(low, corner);
      high = glm::max(high, corner);
    }
    const glm::vec2 size = high - low;
    if (!(size.x > 0.5f && size.y > 0.5f)) continue;  // scaled to nothing: not on screen
    nlohmann::ordered_json item;
    item["path"] = PathOf(*element.object);
    item["kind"] = KindOf(element);
    item["rect"] = {low.x, low.y, size.x, size.y};
    item["touch"] = touch;
    item["text"] = element.text ? element.text->text : std::string();
    // The em size as it lands on the screen, so that readers can tell titles from body text.
    if (element.text) {
      // Column 1 of toScreen is where the local y axis lands, so its length is the vertical scale:
      // font size 20 under a scale of 1.5 gives 30.
      item["fontSize"] = element.text->fontSize * glm::length(glm::vec2(element.toScreen[1]));
      const glm::vec4 c = element.text->color;
      item["color"] = {c.r, c.g, c.b, c.a};
    }
    elements.push_back(std::move(item));
  }
  const glm::ivec2 screen = ui.ScreenSize();
  nlohmann::ordered_json layout;
  layout["screen"] = {screen.x, screen.y};
  layout["elements"] = std::move(elements);
  const std::string text = layout.dump(1) + "\n";
  const bool written = std::fwrite(text.data(), 1, text.size(), file_) == text.size();
  // Buffered bytes may reach the disk only at fclose, so a full disk can show here first and both
  // results count. The pointer is cleared even on failure, or the destructor would close the file
  // a second time.
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (written && closed) return true;
  error = "the interface layout '" + name_ + "' could not be written completely";
  return false;
}

}  // namespace app
