// Reading JSON text and files for designer data: key order kept as written (children and
// components are built in file order), and every failure turned into one line naming the file.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/core/LoadResult.h"

namespace engine {

using Json = nlohmann::ordered_json;

// Files larger than this are refused unread: no designer file comes near it, and a stray one
// (a video renamed, /dev/zero) must not fill the memory.
inline constexpr size_t kMaxJsonFileBytes = size_t{64} << 20;

// Arrays and objects nested deeper than this are refused: real data files nest a dozen levels
// (a template's own check stops its children at 64 objects, some 130 levels of JSON, and speaks
// first), and a document nested a hundred thousand deep would overflow the stack of anything
// that walks it recursively.
inline constexpr size_t kMaxJsonDepth = 512;

// What a key written twice in one object is: an error (designer data, where it would silently
// drop one value), or the last value wins (what a server's answer is read with).
enum class JsonDuplicateKeys { Refuse, LastWins };

// Parses `text` in time linear in its length; `file` only names it in messages. Syntax errors
// read "<file>: line L, column C: <what>"; an empty or blank text is "<file>: the file is empty";
// a key written twice in one object (which would silently drop one value) is an error too, and so
// is nesting deeper than kMaxJsonDepth ("<file>: line L, column C: arrays and objects nested
// deeper than 512 levels", at the bracket that goes too deep), found before the document is built.
LoadResult<Json> ParseJson(std::string_view text, const std::string& file,
                           JsonDuplicateKeys duplicates = JsonDuplicateKeys::Refuse);

// Reads and parses a file; the file is named in messages as given. A folder, an unreadable file
// or one of more than `maxBytes` is one line too.
LoadResult<Json> LoadJsonFile(const std::filesystem::path& file,
                              size_t maxBytes = kMaxJsonFileBytes);

// "16 MB", "512 KB" or "100 bytes", for messages about size limits.
std::string SizeText(size_t bytes);

// A value as a short excerpt for messages: "big", 1.5, [1,2], cut after a few dozen characters.
std::string JsonExcerpt(const Json& value);

}  // namespace engine
