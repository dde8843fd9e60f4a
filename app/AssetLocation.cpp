/*
 * Resolves the data folder from the running program's path: the one-argument search reads that
 * path and the environment, then passes both to the other overload, which takes the first fitting
 * candidate and writes `error` only on failure.
 */
#include "app/AssetLocation.h"

#include <cstdlib>
#include <system_error>

namespace app {

std::vector<std::filesystem::path> AssetDirCandidates(const std::filesystem::path& executable) {
  const std::filesystem::path dir = executable.parent_path();
  // For /opt/x/bin/popfield this gives /opt/x/share/popfield, then /opt/x/bin/assets. The ".." is
  // folded as text, so neither folder need exist.
  return {(dir / ".." / "share" / "popfield").lexically_normal(), dir / "assets"};
}

std::optional<std::filesystem::path> FindAssetDir(const std::filesystem::path& executable,
                                                  const char* override, std::string& error) {
  if (override && *override) return std::filesystem::path(override);
  std::string looked;
  for (const std::filesystem::path& candidate : AssetDirCandidates(executable)) {
    std::error_code ec;
    // With `ec` a missing or unreadable candidate counts as false instead of throwing, and the
    // search moves on.
    if (std::filesystem::is_regular_file(candidate / "build.json", ec)) return candidate;
    looked += (looked.empty() ? "" : ", ") + candidate.string();
  }
  error = "no game data beside " + executable.string() + " (looked in " + looked + "); set " +
          kAssetDirVariable + " to the folder that holds build.json";
  return std::nullopt;
}

std::optional<std::filesystem::path> FindAssetDir(std::string& error) {
  std::error_code ec;
  // The program's real file, whatever link or relative path started it.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without its own path there are no candidates to build, but the override needs none and can
  // still decide.
  if (ec) {
    if (const char* override = std::getenv(kAssetDirVariable); override && *override)
      return std::filesystem::path(override);
    error = "cannot find this program's own file (" + ec.message() + "); set " + kAssetDirVariable +
            " to the folder that holds build.json";
    return std::nullopt;
  }
  return FindAssetDir(self, std::getenv(kAssetDirVariable), error);
}

}  // namespace app
