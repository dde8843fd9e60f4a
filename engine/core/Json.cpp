#include "engine/core/Json.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <vector>

namespace engine {
namespace {

// Builds the document with the library's own builder and watches the keys on the way, one set
// per open object, to catch a key written twice. (The library's callback parser could do the
// same, but after every object it scans the whole enclosing list, so a list of n objects took
// n * n steps: minutes for a long touch script.)
class KeyWatchingBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit KeyWatchingBuilder(Json& root) : dom_(root, false) {}

  bool null() { return dom_.null(); }
  bool boolean(bool value) { return dom_.boolean(value); }
  bool number_integer(number_integer_t value) { return dom_.number_integer(value); }
  bool number_unsigned(number_unsigned_t value) { return dom_.number_unsigned(value); }
  bool number_float(number_float_t value, const string_t& text) {
    return dom_.number_float(value, text);
  }
  bool string(string_t& value) { return dom_.string(value); }
  bool binary(binary_t& value) { return dom_.binary(value); }
  bool start_object(size_t count) {
    keys_.emplace_back();
    return dom_.start_object(count);
  }
  bool key(string_t& key) {
    if (!keys_.back().insert(key).second) {
      duplicate = key;
      return false;
    }
    return dom_.key(key);
  }
  bool end_object() {
    keys_.pop_back();
    return dom_.end_object();
  }
  bool start_array(size_t count) { return dom_.start_array(count); }
  bool end_array() { return dom_.end_array(); }
  template <class Exception>
  bool parse_error(size_t position, const std::string&, const Exception& error) {
    errorByte = position;
    errorText = error.what();
    return false;
  }

  std::optional<std::string> duplicate;  // the first key written twice
  size_t errorByte = 0;                  // where the syntax error was found, as Position counts
  std::string errorText;

 private:
  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  std::vector<std::set<std::string>> keys_;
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
  Json document;
  KeyWatchingBuilder builder(document);
  try {
    if (Json::sax_parse(text.begin(), text.end(), &builder)) return document;
  } catch (const Json::exception& e) {
    return LoadError{file + ": " + Reason(e.what())};
  }
  if (builder.duplicate) {
    // Quoted as JSON writes it, so that a key holding a line break still makes one line.
    const std::string key =
        Json(*builder.duplicate).dump(-1, ' ', false, Json::error_handler_t::replace);
    return LoadError{file + ": the key " + key + " is written twice in one object"};
  }
  return LoadError{file + ": " + Position(text, builder.errorByte) + ": " +
                   Reason(builder.errorText)};
}

LoadResult<Json> LoadJsonFile(const std::filesystem::path& file, size_t maxBytes) {
  const std::string name = file.generic_string();
  const std::string tooLarge =
      name + ": larger than " + SizeText(maxBytes) + "; files over that size are refused";
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(file, ec);
  if (!ec && std::filesystem::is_directory(status))
    return LoadError{name + ": is a folder, not a file"};
  if (!ec && std::filesystem::is_regular_file(status)) {
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (!ec && size > maxBytes) return LoadError{tooLarge};
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return LoadError{name + ": cannot open: " + std::strerror(errno)};
  // Read in pieces up to the limit: a pipe or a device has no size to look at beforehand.
  std::string text;
  std::vector<char> chunk(64 * 1024);
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    text.append(chunk.data(), static_cast<size_t>(in.gcount()));
    if (text.size() > maxBytes) return LoadError{tooLarge};
  }
  if (in.bad()) return LoadError{name + ": cannot read: " + std::strerror(errno)};
  return ParseJson(text, name);
}

std::string SizeText(size_t bytes) {
  constexpr size_t kKilo = 1024;
  if (bytes >= kKilo * kKilo && bytes % (kKilo * kKilo) == 0)
    return std::to_string(bytes / (kKilo * kKilo)) + " MB";
  if (bytes >= kKilo && bytes % kKilo == 0) return std::to_string(bytes / kKilo) + " KB";
  return std::to_string(bytes) + " bytes";
}

std::string JsonExcerpt(const Json& value) {
  constexpr size_t kLimit = 40;
  std::string text;
  AppendExcerpt(value, text, kLimit);
  if (text.size() > kLimit) text = text.substr(0, kLimit - 3) + "...";
  return text;
}

}  // namespace engine
