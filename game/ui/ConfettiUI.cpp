/*
 * Runs a small particle simulation over the child objects. Showing it collects the children once,
 * launches them all above the top edge and places them at once. Each update then moves the pieces
 * and writes the result to their offset, rotation and scale.
 */
#include "game/ui/ConfettiUI.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/ui/RectTransform.h"

namespace game {

namespace {

constexpr float kGravity = 900;  // reference pixels per second squared

float Uniform(std::minstd_rand& random, float low, float high) {
  return std::uniform_real_distribution<float>(low, high)(random);
}

}  // namespace

glm::vec2 ConfettiUI::Area() const {
  const auto* rect = GetObject().GetComponent<engine::RectTransform>();
  // The size counts as the area only when no second anchor is set; otherwise a 1080 by 2340 area
  // stands in.
  return rect && !rect->anchorMax ? rect->size : glm::vec2(1080, 2340);
}

void ConfettiUI::FindPieces() {
  for (engine::Object* child : GetObject().GetChildren())
    if (child->GetComponent<engine::RectTransform>())
      _pieces.push_back({engine::Ref<engine::Object>(child)});
}

void ConfettiUI::Launch(Piece& piece, bool anywhere) {
  const glm::vec2 area = Area();
  // Negative y is above the top edge. The first launch spreads the pieces over 60% of the height,
  // -1404 to -20 for 2340, so they arrive one after another; a relaunch starts just out of sight
  // at -40.
  piece.at = {Uniform(_random, 0, area.x),
              anywhere ? Uniform(_random, -area.y * 0.6f, -20) : -40.0f};
  piece.velocity = {Uniform(_random, -120, 120), Uniform(_random, 150, 450)};
  piece.turn = Uniform(_random, 0, 6.283f);
  piece.spin = Uniform(_random, -9, 9);
  piece.sway = Uniform(_random, 40, 120);
  piece.phase = Uniform(_random, 0, 6.283f);
}

void ConfettiUI::OnEnable() {
  if (_pieces.empty()) FindPieces();
  // The fixed seed starts every showing from the same draws.
  _random.seed(7);
  _showing = 0;
  for (Piece& piece : _pieces) Launch(piece, true);
  OnUpdate();
}

void ConfettiUI::OnUpdate() {
  const float dt = GetScene().Time().deltaTime;
  _showing += dt;
  const glm::vec2 area = Area();
  for (Piece& piece : _pieces) {
    engine::Object* object = piece.object.Get();
    if (!object) continue;
    // The fall speed stops growing at 700: a piece launched at 150 gets there after about 0.6 s.
    piece.velocity.y = std::min(piece.velocity.y + kGravity * dt, 700.0f);
    piece.at += piece.velocity * dt;
    piece.turn += piece.spin * dt;
    if (piece.at.y > area.y + 40 && _showing < kShowerSeconds) Launch(piece, false);
    // The swing is added only to the drawn position, so it never builds up in the piece's own
    // path.
    const float swing = piece.sway * std::sin(piece.phase + _showing * 3.0f);
    if (auto* rect = object->GetComponent<engine::RectTransform>())
      rect->offset = {piece.at.x + swing, piece.at.y};
    object->SetLocalRotation(glm::angleAxis(piece.turn, glm::vec3(0, 0, 1)));
    // Flutter: the paper shows its edge now and then.
    object->SetLocalScale(glm::vec3(std::abs(std::cos(piece.turn * 0.7f)) * 0.8f + 0.2f, 1, 1));
  }
}

}  // namespace game
