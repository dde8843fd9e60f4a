#include "engine/assets/Json.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace engine {
namespace {

struct DuplicateKey {
  std::string key;
};

// "line 3, column 7" of the byte at 1-based offset `byte`, as nlohmann counts it (the last byte
// it read).
std::string Position(std::string_view text, size_t byte) {
  const size_t end = std::min(byte == 0 ? 0 : byte - 1, text.size());
  size_t line = 1;
  size_t column = 1;
  for (size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// nlohmann's message without its "[json.exception.parse_error.101] parse error at ...: " prefix,
// flattened to one line.
std::string Reason(const std::string& what) {
  std::string reason = what;
  const size_t head = reason.find("parse error");
  if (head != std::string::npos) {
    const size_t colon = reason.find(": ", head);
    if (colon != std::string::npos) reason = reason.substr(colon + 2);
  }
  for (char& c : reason)
    if (c == '\n' || c == '\r') c = ' ';
  return reason;
}

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Writes `value` compactly into `out` until `out` passes `limit` characters. Stopping early also
// bounds the recursion, whatever the nesting of the value.
void AppendExcerpt(const Json& value, std::string& out, size_t limit) {
  if (out.size() > limit) return;
  if (value.is_array() || value.is_object()) {
    out += value.is_array() ? '[' : '{';
    bool first = true;
    for (auto it = value.begin(); it != value.end() && out.size() <= limit; ++it) {
      if (!first) out += ',';
      first = false;
      if (value.is_object())
        out += Json(it.key()).dump(-1, ' ', false, Json::error_handler_t::replace) + ':';
      AppendExcerpt(*it, out, limit);
    }
    out += value.is_array() ? ']' : '}';
    return;
  }
  out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

LoadResult<Json> ParseJson(std::string_view text, const std::string& file) {
  if (IsBlank(text)) return LoadError{file + ": the file is empty"};
  // One set of keys per object being parsed, to catch a key written twice.
  std::vector<std::set<std::string>> keys;
  const Json::parser_callback_t watchKeys = [&keys](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        keys.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        if (!keys.empty()) keys.pop_back();
        break;
      case Json::parse_event_t::key:
        if (!keys.empty() && !keys.back().insert(parsed.get<std::string>()).second)
          throw DuplicateKey{parsed.get<std::string>()};
        break;
      default:
        break;
    }
    return true;
  };
  try {
    return Json::parse(text.begin(), text.end(), watchKeys);
  } catch (const Json::parse_error& e) {
    return LoadError{file + ": " + Position(text, e.byte) + ": " + Reason(e.what())};
  } catch (const DuplicateKey& e) {
    // Quoted as JSON writes it, so that a key holding a line break still makes one line.
    const std::string key = Json(e.key).dump(-1, ' ', false, Json::error_handler_t::replace);
    return LoadError{file + ": the key " + key + " is written twice in one object"};
  } catch (const Json::exception& e) {
    return LoadError{file + ": " + Reason(e.what())};
  }
}

LoadResult<Json> LoadJsonFile(const std::filesystem::path& file) {
  const std::string name = file.generic_string();
  std::ifstream in(file, std::ios::binary);
  if (!in) return LoadError{name + ": cannot open: " + std::strerror(errno)};
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return LoadError{name + ": cannot read: " + std::strerror(errno)};
  return ParseJson(text.str(), name);
}

std::string JsonExcerpt(const Json& value) {
  constexpr size_t kLimit = 40;
  std::string text;
  AppendExcerpt(value, text, kLimit);
  if (text.size() > kLimit) text = text.substr(0, kLimit - 3) + "...";
  return text;
}

}  // namespace engine
