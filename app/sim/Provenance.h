// Where a simulation's numbers come from: the program's version and a digest of the asset files
// its plays were given. Two reports with the same configuration but another digest or version
// were played on another game, so their plays must not be mixed (a merge refuses them) and a
// comparison says so.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace app::sim {

struct Provenance {
  std::string version;      // this program's version
  std::string assetDigest;  // "sha256:" and 64 hex digits
  size_t assetFiles = 0;    // how many files the digest covers

  bool SameGameAs(const Provenance& other) const {
    return version == other.version && assetDigest == other.assetDigest;
  }
};

// The version this program was built as ("unversioned" when the build names none).
std::string ProgramVersion();

// A SHA-256 over every regular file below `assetDir`: each file's path relative to it, its size
// and its bytes, in path order, so that the digest does not depend on the order the file system
// lists them in. Every file counts, not only the designer data, since a play may read any of
// them; a folder that is not there has no files. Nothing, with one line in `error`, when a file
// cannot be read.
std::optional<Provenance> ProvenanceOf(const std::filesystem::path& assetDir, std::string& error);

}  // namespace app::sim
