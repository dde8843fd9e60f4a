// How the key light's shadows are drawn, a quality setting chosen by the build: from what looks
// best to what costs least.
//   map:  every caster is drawn into the shadow map, redrawn in each frame something that casts
//         moves (a balloon bursting, a carrier driving);
//   blob: a sphere (a balloon) throws a soft disc on the playfield, drawn in two instanced passes;
//         every other caster stays in the map, which is then kept while those do not move;
//   off:  no shadows.
#pragma once

#include <optional>
#include <string_view>

namespace engine {

enum class ShadowKind { Off, Map, Blob };

// The setting's names, as written in data: "off", "map", "blob".
std::string_view ShadowKindName(ShadowKind kind);
// None for any other text (names are exact: lower case, no spaces).
std::optional<ShadowKind> ShadowKindNamed(std::string_view name);

}  // namespace engine
