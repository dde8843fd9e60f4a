// The platform's locale service: the region the user has set the device to.
#pragma once

#include <string>

namespace platform {

class LocaleService {
 public:
  virtual ~LocaleService() = default;
  // An upper-case region code ("GB", or three digits such as "419"); "" when none is set.
  virtual std::string RegionCode() const = 0;
};

}  // namespace platform
