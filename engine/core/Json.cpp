#include "engine/core/Json.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <unordered_map>
#include <vector>

namespace engine {
namespace {

// Builds the document from the library's parse events, keeping its own stack of open arrays and
// objects, and refuses nesting deeper than kMaxJsonDepth when the opening bracket is read, so
// nothing that recurses over a document (copying, writing, comparing) ever sees a deeper one.
// Members are gathered in plain lists and each array or object is made in one piece when it
// closes: the ordered object's own insert looks for the key among all those before it (n * n
// steps for an object of n keys), and growing its list of const keys copies each member's whole
// value, recursively. Keys are checked against a set per open object, to catch a key written
// twice. (The library's callback parser also scans the whole enclosing list after every object:
// n * n steps for a long touch script.)
class DocumentBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  DocumentBuilder(Json& root, JsonDuplicateKeys duplicates)
      : root_(root), duplicates_(duplicates) {}

  bool null() { return Add(Json(nullptr)); }
  bool boolean(bool value) { return Add(Json(value)); }
  bool number_integer(number_integer_t value) { return Add(Json(value)); }
  bool number_unsigned(number_unsigned_t value) { return Add(Json(value)); }
  bool number_float(number_float_t value, const string_t&) { return Add(Json(value)); }
  bool string(string_t& value) { return Add(Json(std::move(value))); }
  bool binary(binary_t& value) { return Add(Json::binary(std::move(value))); }
  bool start_object(size_t) { return Open(true); }
  bool key(string_t& key) {
    Frame& top = open_.back();
    const auto [at, isNew] = top.seen.emplace(key, top.items.size());
    if (isNew) {
      top.keys.push_back(std::move(key));
      top.replace.reset();
    } else if (duplicates_ == JsonDuplicateKeys::LastWins) {
      top.replace = at->second;  // in the place of the first, as the ordered object does
    } else {
      duplicate = key;
      return false;
    }
    return true;
  }
  bool end_object() {
    Frame top = std::move(open_.back());
    open_.pop_back();
    std::vector<std::pair<std::string, Json>> members;
    members.reserve(top.items.size());
    for (size_t i = 0; i < top.items.size(); ++i)
      members.emplace_back(std::move(top.keys[i]), std::move(top.items[i]));
    // Made at its final size in one go: no search for each key, no growth.
    Json::object_t object(std::make_move_iterator(members.begin()),
                          std::make_move_iterator(members.end()));
    return Add(Json(std::move(object)));
  }
  bool start_array(size_t) { return Open(false); }
  bool end_array() {
    Json::array_t items = std::move(open_.back().items);
    open_.pop_back();
    return Add(Json(std::move(items)));
  }
  template <class Exception>
  bool parse_error(size_t position, const std::string&, const Exception& error) {
    errorByte = position;
    errorText = error.what();
    return false;
  }

  std::optional<std::string> duplicate;  // the first key written twice
  bool tooDeep = false;                  // an array or object opened past kMaxJsonDepth
  size_t errorByte = 0;                  // where the syntax error was found, as Position counts
  std::string errorText;

 private:
  struct Frame {
    bool object = false;
    Json::array_t items;                           // the values, in file order
    std::vector<std::string> keys;                 // an object's keys, one per value
    std::unordered_map<std::string, size_t> seen;  // an object's keys and where their value is
    std::optional<size_t> replace;  // the next value takes the place of an earlier one
  };

  bool Open(bool object) {
    if (open_.size() >= kMaxJsonDepth) {
      tooDeep = true;
      return false;
    }
    open_.emplace_back().object = object;
    return true;
  }
  bool Add(Json&& value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return true;
    }
    Frame& top = open_.back();
    if (top.object && top.replace) {
      top.items[*top.replace] = std::move(value);
      top.replace.reset();
    } else {
      top.items.push_back(std::move(value));
    }
    return true;
  }

  Json& root_;
  JsonDuplicateKeys duplicates_;
  std::vector<Frame> open_;
};

// The 1-based offset of the bracket that opens the first array or object nested deeper than
// `limit` (0 if none), read over the raw text: brackets inside strings do not count.
size_t TooDeepByte(std::string_view text, size_t limit) {
  size_t depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return i + 1;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return 0;
}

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

LoadResult<Json> ParseJson(std::string_view text, const std::string& file,
                           JsonDuplicateKeys duplicates) {
  if (IsBlank(text)) return LoadError{file + ": the file is empty"};
  Json document;
  DocumentBuilder builder(document, duplicates);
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
  if (builder.tooDeep) {
    return LoadError{file + ": " + Position(text, TooDeepByte(text, kMaxJsonDepth)) +
                     ": arrays and objects nested deeper than " + std::to_string(kMaxJsonDepth) +
                     " levels"};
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
