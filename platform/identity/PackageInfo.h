// The application's package identifier (e.g. "com.example.game"), which a phone reads from the
// installed package and the desktop takes from the build settings.
#pragma once

#include <string>
#include <utility>

namespace platform {

class PackageInfo {
 public:
  virtual ~PackageInfo() = default;
  virtual std::string PackageIdentifier() const = 0;
};

// The identifier given by the build settings ("packageName").
class ConfiguredPackageInfo : public PackageInfo {
 public:
  explicit ConfiguredPackageInfo(std::string packageIdentifier)
      : packageIdentifier_(std::move(packageIdentifier)) {}
  std::string PackageIdentifier() const override { return packageIdentifier_; }

 private:
  std::string packageIdentifier_;
};

}  // namespace platform
