// Reading JSON text and files for designer data: key order kept as written (children and
// components are built in file order), and every failure turned into one line naming the file.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/assets/LoadResult.h"

namespace engine {

using Json = nlohmann::ordered_json;

// Parses `text`; `file` only names it in messages. Syntax errors read
// "<file>: line L, column C: <what>"; an empty or blank text is "<file>: the file is empty"; a
// key written twice in one object (which would silently drop one value) is an error too.
LoadResult<Json> ParseJson(std::string_view text, const std::string& file);

// Reads and parses a file; the file is named in messages as given.
LoadResult<Json> LoadJsonFile(const std::filesystem::path& file);

// A value as a short excerpt for messages: "big", 1.5, [1,2], cut after a few dozen characters.
std::string JsonExcerpt(const Json& value);

}  // namespace engine
