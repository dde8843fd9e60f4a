// The page's options, given in its address's query ("?seed=7&autoplay=1&stages=2&trace=1"): the
// same options as the program's --seed, --autoplay, --stages and --trace, checked by the same
// rules. A page cannot refuse to start the way the program does, so an address with anything
// wrong in it gets one line saying what, and the page plays with the defaults. An option given
// twice is wrong too: neither value is taken. The line quotes what the address held shortened
// and with its control and non-ASCII bytes escaped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace app {

struct PageOptions {
  std::optional<uint64_t> seed;  // unset: a new seed from the clock each visit
  bool autoplay = false;
  std::optional<int> stages;  // with autoplay: stop after that many results
  bool trace = false;         // every trace line handed to the page
};

struct PageQueryResult {
  PageOptions options;  // the defaults when `error` is set
  std::string error;    // empty when the query was understood
};

// `query` is the address's search part, with or without its leading '?'; its values are
// percent-decoded as a browser encodes them.
PageQueryResult ParsePageQuery(std::string_view query);

}  // namespace app
