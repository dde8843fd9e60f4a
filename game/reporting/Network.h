// The advertising networks that can refer an install. The values are what the preference store
// keeps, so they never change; no member is 0. The package itself only ever sets Facebook; the
// other twelve channels keep their places for the publisher's networks.
#pragma once

#include <cstdint>
#include <string>

namespace Tavilo {

enum class Network : std::int32_t {
  Facebook = 1,
  Partner2 = 2,
  Partner3 = 3,
  Partner4 = 4,
  Partner5 = 5,
  Partner6 = 6,
  Partner7 = 7,
  Partner8 = 8,
  Partner9 = 9,
  Partner10 = 10,
  Partner11 = 11,
  Partner12 = 12,
  Partner13 = 13,
};

// The member's name in lower case ("facebook"); "" for a value that names no member.
std::string NetworkName(Network network);

}  // namespace Tavilo
