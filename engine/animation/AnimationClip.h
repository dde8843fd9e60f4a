// A clip of keyed values: tracks that move one property of an object (local position, scale,
// rotation, or the colour of its sprite or image) through keys over the clip's length, sampled
// with linear interpolation and held at the first and last keys.
//
// In data files:
//   {"name": "Fly", "length": 1.0, "loop": false,
//    "tracks": [{"path": "Ring", "property": "scale",
//                "keys": [{"time": 0, "value": [1, 1, 1]}, {"time": 1, "value": [0.3, 0.3,
//                0.3]}]}]}
// `path` names a descendant of the animator's object ("" or "." is the object itself); values
// have 3 numbers (position, scale, rotation as Euler degrees) or 4 (colour, r g b a in 0..1).
#pragma once

#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace engine {

class FieldReader;
class Object;

enum class AnimatedProperty { LocalPosition, LocalScale, LocalRotation, Color };

struct AnimationKey {
  float time = 0;
  glm::vec4 value{0};
};

struct AnimationTrack {
  std::string path;
  AnimatedProperty property = AnimatedProperty::LocalScale;
  std::vector<AnimationKey> keys;  // by rising time

  // The value at `time` (clip seconds); a track without keys gives zero.
  glm::vec4 Sample(float time) const;
  // Writes the value at `time` onto `object` (the track's path already resolved).
  void Apply(Object& object, float time) const;
};

struct AnimationClip {
  std::string name;
  float length = 1.0f;  // seconds at speed 1
  bool loop = false;
  std::vector<AnimationTrack> tracks;
};

void LoadFields(FieldReader& reader, AnimationClip& clip);
void LoadFields(FieldReader& reader, AnimationTrack& track);

}  // namespace engine
