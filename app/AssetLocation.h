// Where the program finds its designer data. Nothing is compiled in, so an installed prefix or a
// whole checkout can move: the folder named by POPFIELD_ASSET_DIR if set, else one beside the
// program's own file, either ../share/popfield (an installed program, bin/popfield) or the link
// `assets` that a build folder holds to the source tree's assets/. A candidate counts when it
// holds build.json.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

inline constexpr const char* kAssetDirVariable = "POPFIELD_ASSET_DIR";

// The folders looked at beside `executable`, in order.
std::vector<std::filesystem::path> AssetDirCandidates(const std::filesystem::path& executable);

// `override` is the environment's value (null or empty: not set) and is taken as given; the
// loader then names whatever is missing in it. Nothing found: nothing, with one line in `error`.
std::optional<std::filesystem::path> FindAssetDir(const std::filesystem::path& executable,
                                                  const char* override, std::string& error);

// The same, for this process: its own file and its environment.
std::optional<std::filesystem::path> FindAssetDir(std::string& error);

}  // namespace app
