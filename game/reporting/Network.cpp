/*
 * Maps a network value to text: 13 gives "partner13", while 0 and 14 give "".
 */
#include "game/reporting/Network.h"

namespace Tavilo {

std::string NetworkName(Network network) {
  const auto value = static_cast<std::int32_t>(network);
  if (network == Network::Facebook) return "facebook";
  if (value >= 2 && value <= 13) return "partner" + std::to_string(value);
  return {};
}

}  // namespace Tavilo
