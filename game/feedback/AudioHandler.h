// Plays the game's five sound effects, each with its own volume and pitch, on one shared source.
// The playing comes with the world and window work; the settings record names the clips.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Component.h"

namespace game {

class AudioHandler : public engine::Component {
 public:
  // Clip asset ids.
  struct Settings {
    std::string dart_throw;
    std::string dart_end;
    std::string explosion;
    std::string pop_1;
    std::string dart_remove;
  };

  std::string_view TypeName() const override { return "AudioHandler"; }

  void Play_throw() {}
  void Play_dart_end() {}
  void Play_explosion() {}
  void Play_pop() {}
  void Play_dart_remove() {}
};

}  // namespace game
