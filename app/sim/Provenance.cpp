/*
 * Computes one SHA-256 over an asset folder and pairs it with the program's version. ProvenanceOf
 * lists the files, sorts their relative names, then feeds each name, size and content into a
 * single digest context. A failure to list, read or digest ends it with a message, so a digest
 * never stands for files known to be unreadable.
 */
#include "app/sim/Provenance.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include "engine/crypto/Digest.h"

#ifndef POPFIELD_VERSION
#define POPFIELD_VERSION ""
#endif

namespace app::sim {

namespace {

// Lets a unique_ptr own the OpenSSL context, so that each early return below frees it.
struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

std::string ProgramVersion() {
  const std::string version = POPFIELD_VERSION;
  return version.empty() ? "unversioned" : version;
}

std::optional<Provenance> ProvenanceOf(const std::filesystem::path& assetDir, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<std::string> files;
  // No asset folder at all is a game of no files: its plays come back as errors that name it.
  if (fs::exists(assetDir, ec)) {
    fs::recursive_directory_iterator it(assetDir, fs::directory_options::follow_directory_symlink,
                                        ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec))
        files.push_back(it->path().lexically_relative(assetDir).generic_string());
  }
  if (ec) {
    error = "cannot list the assets in " + assetDir.string() + ": " + ec.message();
    return std::nullopt;
  }
  // Names are relative and use forward slashes, so neither the folder's location nor the listing
  // order affects the digest.
  std::sort(files.begin(), files.end());

  std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    error = "cannot compute a digest of the assets";
    return std::nullopt;
  }
  auto add = [&](const void* data, size_t size) {
    return EVP_DigestUpdate(context.get(), data, size) == 1;
  };
  std::array<char, 1 << 16> buffer;
  for (const std::string& name : files) {
    std::ifstream in(assetDir / name, std::ios::binary);
    const uintmax_t size = fs::file_size(assetDir / name, ec);
    if (!in || ec) {
      error = "cannot read the asset " + (assetDir / name).string();
      return std::nullopt;
    }
    // The name and size first, each ended by a zero byte, so that no two trees give the same
    // stream of bytes.
    const std::string head = name + '\0' + std::to_string(size) + '\0';
    bool ok = add(head.data(), head.size());
    // The last read comes up short and ends the loop, but its bytes still count: 100000 bytes
    // arrive as 65536 and then 34464. Hence gcount, not the buffer's size.
    while (ok && in) {
      in.read(buffer.data(), buffer.size());
      ok = add(buffer.data(), static_cast<size_t>(in.gcount()));
    }
    // Reaching the end sets the stream's fail flag as well, so only bad() tells a real read error
    // apart.
    if (!ok || in.bad()) {
      error = "cannot read the asset " + (assetDir / name).string();
      return std::nullopt;
    }
  }
  // The buffer fits the largest digest OpenSSL offers; `length` says how many bytes were filled,
  // and only those are printed.
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) {
    error = "cannot compute a digest of the assets";
    return std::nullopt;
  }
  Provenance provenance;
  provenance.version = ProgramVersion();
  provenance.assetDigest =
      "sha256:" + engine::ToHex(std::span<const std::uint8_t>(digest.data(), length));
  provenance.assetFiles = files.size();
  return provenance;
}

}  // namespace app::sim
