#include "app/PageQuery.h"

#include <algorithm>
#include <cstdio>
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

// How a name or a value of the address appears in the message: an address may carry any bytes,
// and as many as a browser lets it (megabytes); the console line shows the first ones, the
// control and non-ASCII bytes (and the quote and the backslash) escaped, so that it stays one
// short, readable line whatever the address holds.
constexpr size_t kQuotedBytes = 40;

std::string Quote(std::string_view text) {
  std::string out = "'";
  for (const char c : text.substr(0, kQuotedBytes)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\'' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (byte < 0x20 || byte >= 0x7f) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  if (text.size() > kQuotedBytes) out += "\u2026";
  return out + "'";
}

// The switches take 1 (on) or 0 (off), as a query writes a yes or a no.
std::string Switch(const std::string& name, const std::string& value, bool& out) {
  if (value == "1" || value == "0") {
    out = value == "1";
    return {};
  }
  return name + " needs 1 or 0, got " + Quote(value);
}

// The flags' message with the page's names for them ("seed needs a whole number"), the value it
// echoes quoted as the page quotes it.
std::string PageWords(std::string error, const std::vector<std::string>& values) {
  std::string quoted;
  size_t at = std::string::npos;
  size_t length = 0;
  for (const std::string& value : values) {
    at = error.find("'" + value + "'");
    if (at != std::string::npos) {
      quoted = Quote(value);
      length = value.size() + 2;
      break;
    }
  }
  const auto withoutDashes = [](std::string text) {
    for (size_t dash = text.find("--"); dash != std::string::npos; dash = text.find("--", dash))
      text.erase(dash, 2);
    return text;
  };
  if (at == std::string::npos) return withoutDashes(std::move(error));
  return withoutDashes(error.substr(0, at)) + quoted + withoutDashes(error.substr(at + length));
}

}  // namespace

PageQueryResult ParsePageQuery(std::string_view query) {
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  // The values go through the program's own flags, so that a seed or a number of stages is
  // read, and refused, exactly as on the command line.
  std::vector<std::string> flags;
  std::vector<std::string> values;  // of the flags, as given
  std::vector<std::string> seen;    // the names so far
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
    const bool known = name == "seed" || name == "stages" || name == "autoplay" || name == "trace";
    // Neither of two values is taken: which one a link meant is anybody's guess.
    if (known && std::find(seen.begin(), seen.end(), name) != seen.end()) {
      error = name + " is given more than once";
      break;
    }
    seen.push_back(name);
    if (name == "seed" || name == "stages") {
      flags.push_back("--" + name);
      flags.push_back(value);
      values.push_back(value);
    } else if (name == "autoplay") {
      error = Switch(name, value, autoplay);
    } else if (name == "trace") {
      error = Switch(name, value, trace);
    } else {
      error =
          "unknown page option " + Quote(name) + " (the page takes seed, autoplay, stages, trace)";
    }
  }
  PageQueryResult result;
  if (error.empty()) {
    if (autoplay) flags.push_back("--autoplay");
    ParseResult parsed = ParseOptions(flags);
    if (parsed.error.empty()) {
      result.options.seed = parsed.options.seed;
      result.options.autoplay = parsed.options.autoplay;
      result.options.stages = parsed.options.stages;
      result.options.trace = trace;
      return result;
    }
    error = PageWords(parsed.error, values);
  }
  result.error = "the page's address: " + error + "; playing with the defaults";
  return result;
}

}  // namespace app
