/*
 * Resolves the designer settings once at injection and serves colour pairs from them.
 */
#include "game/core/GameSettings.h"

#include <cassert>

namespace game {

void GameSettings::Inject(engine::Container& container) {
  _settings.Resolve(container);
}

// With 3 pairs, stage 5 gives 5 % 3 = 2, the last pair, and stage 6 starts again at the first.
const ColorPair& GameSettings::GetColorPair(int idx) const {
  const auto& pairs = _settings->colorPairs;
  assert(!pairs.empty() && "the settings must hold at least one colour pair");
  return pairs[static_cast<size_t>(idx) % pairs.size()];
}

}  // namespace game
