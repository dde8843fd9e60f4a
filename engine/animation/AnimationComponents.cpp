/*
 * Registers Animator with a loader that reads the clips and triggers first, then checks that the
 * default clip and each trigger name a clip among them.
 */
#include "engine/animation/AnimationComponents.h"

#include "engine/animation/Animator.h"
#include "engine/assets/ComponentRegistry.h"

namespace engine {

void RegisterAnimationComponents(ComponentRegistry& registry) {
  registry.Register<Animator>("Animator", [](Animator& c, FieldReader& r) {
    r.Read("clips", c.clips);
    r.Read("triggers", c.triggers);
    r.Read("defaultClip", c.defaultClip);
    float speed = c.GetSpeed();
    if (r.Read("speed", speed) && r.Check(speed >= 0, "speed", "must not be negative"))
      c.SetSpeed(speed);
    // An empty default is valid and means that nothing plays at the start, so it is not looked up.
    if (!c.defaultClip.empty())
      r.Check(c.FindClip(c.defaultClip) != nullptr, "defaultClip",
              "names no clip of this animator");
    for (const AnimatorTrigger& trigger : c.triggers)
      if (!r.Check(c.FindClip(trigger.clip) != nullptr, "triggers",
                   "\"" + trigger.trigger + "\" names no clip of this animator"))
        break;
  });
}

}  // namespace engine
