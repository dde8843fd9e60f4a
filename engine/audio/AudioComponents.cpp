/*
 * Binds the volume and pitch fields to AudioSource's setters, so values from data files are
 * clamped just like values set from code.
 */
#include "engine/audio/AudioComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/audio/AudioSource.h"

namespace engine {

void RegisterAudioComponents(ComponentRegistry& registry) {
  registry.Register<AudioSource>("AudioSource", [](AudioSource& c, FieldReader& r) {
    float volume = c.Volume();
    float pitch = c.Pitch();
    if (r.Read("volume", volume)) c.SetVolume(volume);
    if (r.Read("pitch", pitch)) c.SetPitch(pitch);
  });
}

}  // namespace engine
