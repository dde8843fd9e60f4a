// Registers the sound component (AudioSource) with its designer fields, for scene and template
// files.
#pragma once

namespace engine {

class ComponentRegistry;

void RegisterAudioComponents(ComponentRegistry& registry);

}  // namespace engine
