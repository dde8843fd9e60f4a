/*
 * Turns shadow settings into text and back by searching one shared table, so the two directions
 * cannot disagree.
 */
#include "engine/render/ShadowKind.h"

#include <array>
#include <utility>

namespace engine {

namespace {

constexpr std::array<std::pair<ShadowKind, std::string_view>, 3> kNames{{
    {ShadowKind::Off, "off"},
    {ShadowKind::Map, "map"},
    {ShadowKind::Blob, "blob"},
}};

}  // namespace

std::string_view ShadowKindName(ShadowKind kind) {
  for (const auto& [k, name] : kNames)
    if (k == kind) return name;
  // Reached only by a value outside the enumerators, since the table holds all three.
  return "map";
}

std::optional<ShadowKind> ShadowKindNamed(std::string_view name) {
  for (const auto& [kind, n] : kNames)
    if (n == name) return kind;
  return std::nullopt;
}

}  // namespace engine
