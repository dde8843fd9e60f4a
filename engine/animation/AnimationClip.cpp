/*
 * Loads clips and tracks from data fields and turns a clip time into a value on an object. Loading
 * refuses keys that go back in time, because Sample finds its place by binary search. Apply
 * samples a track and writes the result to the property the track names. Each value is held as a
 * vec4, with the fourth number 0 where the property takes three.
 */
#include "engine/animation/AnimationClip.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "engine/assets/FieldReader.h"
#include "engine/core/Object.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"

namespace engine {

namespace {

struct KeyRecord {
  float time = 0;
  std::vector<float> value;
};

void LoadKey(FieldReader& r, KeyRecord& key) {
  r.Require("time", key.time);
  r.Require("value", key.value);
}

size_t ValueSize(AnimatedProperty property) {
  return property == AnimatedProperty::Color ? 4 : 3;
}

glm::quat FromEulerDegrees(const glm::vec3& degrees) {
  // The same convention as the data files: about x first, then y, then z (fixed axes).
  const glm::vec3 r = glm::radians(degrees);
  return glm::angleAxis(r.z, glm::vec3(0, 0, 1)) * glm::angleAxis(r.y, glm::vec3(0, 1, 0)) *
         glm::angleAxis(r.x, glm::vec3(1, 0, 0));
}

}  // namespace

glm::vec4 AnimationTrack::Sample(float time) const {
  if (keys.empty()) return glm::vec4(0);
  if (time <= keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  // With time strictly between the first and last keys, the first later key exists and has one
  // before it, so next - 1 is valid. With keys at 0, 1 and 3, time 2 gives a at 1, b at 3 and f =
  // 0.5.
  const auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                     [](float t, const AnimationKey& key) { return t < key.time; });
  const AnimationKey& b = *next;
  const AnimationKey& a = *(next - 1);
  const float span = b.time - a.time;
  const float f = span > 0 ? (time - a.time) / span : 1.0f;
  return glm::mix(a.value, b.value, f);
}

void AnimationTrack::Apply(Object& object, float time) const {
  // Sample gives zero for a track without keys; writing that would, for instance, scale the object
  // to nothing.
  if (keys.empty()) return;
  const glm::vec4 value = Sample(time);
  switch (property) {
    case AnimatedProperty::LocalPosition:
      object.SetLocalPosition(glm::vec3(value));
      break;
    case AnimatedProperty::LocalScale:
      object.SetLocalScale(glm::vec3(value));
      break;
    case AnimatedProperty::LocalRotation:
      object.SetLocalRotation(FromEulerDegrees(glm::vec3(value)));
      break;
    case AnimatedProperty::Color:
      if (auto* sprite = object.GetComponent<SpriteRenderer>()) sprite->color = value;
      if (auto* image = object.GetComponent<Image>()) image->color = value;
      break;
  }
}

void LoadFields(FieldReader& r, AnimationTrack& track) {
  r.Read("path", track.path);
  r.RequireEnum("property", track.property,
                {{"position", AnimatedProperty::LocalPosition},
                 {"scale", AnimatedProperty::LocalScale},
                 {"rotation", AnimatedProperty::LocalRotation},
                 {"color", AnimatedProperty::Color}});
  std::vector<KeyRecord> keys;
  if (!r.ReadList("keys", keys, LoadKey)) return;
  // The property has to be read before this point, since it decides how many numbers a key needs.
  const size_t size = ValueSize(track.property);
  track.keys.clear();
  for (size_t i = 0; i < keys.size(); ++i) {
    const std::string label = "keys[" + std::to_string(i) + "]";
    if (keys[i].value.size() != size) {
      r.Fail("keys", label + ".value needs " + std::to_string(size) + " numbers");
      return;
    }
    // Equal times pass and make a step: at the shared time Sample starts from the later key.
    if (i > 0 && keys[i].time < keys[i - 1].time) {
      r.Fail("keys", label + ".time must not come before the key ahead of it");
      return;
    }
    AnimationKey key;
    key.time = keys[i].time;
    key.value = glm::vec4(keys[i].value[0], keys[i].value[1], keys[i].value[2],
                          size == 4 ? keys[i].value[3] : 0.0f);
    track.keys.push_back(key);
  }
}

void LoadFields(FieldReader& r, AnimationClip& clip) {
  r.Require("name", clip.name);
  r.Require("length", clip.length);
  // Animator divides by the length and takes fmod by it for loops, so zero is refused.
  r.Check(clip.length > 0, "length", "must be greater than 0");
  r.Read("loop", clip.loop);
  r.Read("tracks", clip.tracks);
}

}  // namespace engine
