#include "app/PageQuery.h"

#include <vector>

#include "app/Options.h"

namespace app {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form decoding: '+' is a space, "%XX" a byte; a '%' without two hex digits stays as it is.
std::string Decode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
               HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The switches take 1 (on) or 0 (off), as a query writes a yes or a no.
std::string Switch(const std::string& name, const std::string& value, bool& out) {
  if (value == "1" || value == "0") {
    out = value == "1";
    return {};
  }
  return name + " needs 1 or 0, got '" + value + "'";
}

}  // namespace

PageQueryResult ParsePageQuery(std::string_view query) {
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  // The values go through the program's own flags, so that a seed or a number of stages is
  // read, and refused, exactly as on the command line.
  std::vector<std::string> flags;
  bool autoplay = false;
  bool trace = false;
  std::string error;
  while (!query.empty() && error.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    const size_t eq = pair.find('=');
    const std::string name = Decode(pair.substr(0, eq));
    const std::string value = eq == std::string_view::npos ? "" : Decode(pair.substr(eq + 1));
    if (name == "seed" || name == "stages") {
      flags.push_back("--" + name);
      flags.push_back(value);
    } else if (name == "autoplay") {
      error = Switch(name, value, autoplay);
    } else if (name == "trace") {
      error = Switch(name, value, trace);
    } else {
      error = "unknown page option '" + name + "' (the page takes seed, autoplay, stages, trace)";
    }
  }
  PageQueryResult result;
  if (error.empty()) {
    if (autoplay) flags.push_back("--autoplay");
    ParseResult parsed = ParseOptions(flags);
    error = parsed.error;
    if (error.empty()) {
      result.options.seed = parsed.options.seed;
      result.options.autoplay = parsed.options.autoplay;
      result.options.stages = parsed.options.stages;
      result.options.trace = trace;
      return result;
    }
    // The flags' own words, with the page's names for them ("seed needs a whole number").
    for (size_t at = error.find("--"); at != std::string::npos; at = error.find("--", at))
      error.erase(at, 2);
  }
  result.error = "the page's address: " + error + "; playing with the defaults";
  return result;
}

}  // namespace app
