// The clear's confetti: each time it is shown, a shower of small paper pieces falls across its
// rectangle (the whole screen), turning and swaying, for a couple of seconds. The pieces are its
// child objects as the scene places them (coloured pictures that take no touches), so showing it
// makes no objects. The shower draws from its own random sequence, so it leaves the game's shared
// random numbers (and with them the generated stages) as they were.
#pragma once

#include <glm/glm.hpp>
#include <random>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Image;
class Object;
}  // namespace engine

namespace game {

class ConfettiUI : public engine::Component {
 public:
  static constexpr float kShowerSeconds = 2.2f;  // new pieces start falling until then

 protected:
  void OnEnable() override;
  void OnUpdate() override;

 private:
  struct Piece {
    engine::Ref<engine::Object> object;
    glm::vec2 at{0}, velocity{0};
    float turn = 0, spin = 0, sway = 0, phase = 0;
  };
  void FindPieces();
  void Launch(Piece& piece, bool anywhere);
  glm::vec2 Area() const;

  std::vector<Piece> _pieces;
  std::minstd_rand _random;
  float _showing = 0;
};

}  // namespace game
