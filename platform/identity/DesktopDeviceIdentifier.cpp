/*
 * Turns the machine's identifier into one for this application and keeps it. UniqueIdentifier()
 * asks source_ for the raw text, trims it and uses it as the HMAC key; the result goes into
 * derived_, which answers later calls. An empty result is kept too, so a failed read is not tried
 * again by the same object.
 */
#include "platform/identity/DesktopDeviceIdentifier.h"

#include <openssl/crypto.h>

#include <cstdio>
#include <fstream>
#include <utility>

#include "engine/core/Log.h"
#include "engine/crypto/Digest.h"

namespace platform {

namespace {

// Line breaks around the identifier must go, or they would become part of the key and change the
// result. Blank text comes back empty.
std::string Trimmed(std::string text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && isSpace(text.back())) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && isSpace(text[start])) ++start;
  return text.substr(start);
}

// Machine identifiers are 32 hex digits; a file far longer than that is not one.
constexpr std::size_t kMaxMachineIdBytes = 256;

}  // namespace

DesktopDeviceIdentifier::DesktopDeviceIdentifier(MachineIdSource source)
    : source_(std::move(source)) {}

std::optional<std::string> DesktopDeviceIdentifier::ReadMachineIdFile() {
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::ifstream file(path, std::ios::binary);
    if (!file) continue;
    // One byte over the limit is asked for, so that a file of exactly 256 bytes passes while a
    // longer one fills all 257 and is skipped.
    std::string text(kMaxMachineIdBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A short read puts the stream in a failed state, but gcount() still tells how many bytes
    // arrived; the rest is zero padding.
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > kMaxMachineIdBytes) continue;
    return text;
  }
  return std::nullopt;
}

std::string DesktopDeviceIdentifier::UniqueIdentifier() const {
  if (derived_) return *derived_;
  std::optional<std::string> raw = source_ ? source_() : std::nullopt;
  std::string machineId = raw ? Trimmed(std::move(*raw)) : std::string();
  if (machineId.empty()) {
    engine::LogF(engine::LogLevel::Warning,
                 "[identity] no machine identifier can be read; the device identifier "
                 "is empty\n");
    derived_ = std::string();
    return *derived_;
  }
  // Changing the constant changes the identifier of every device.
  derived_ = engine::HmacSha256Hex(machineId, kApplicationConstant);
  // The raw identifier is not kept around in memory once it has served as the key.
  OPENSSL_cleanse(machineId.data(), machineId.size());
  return *derived_;
}

}  // namespace platform
