// What `popfield --version` prints: "popfield X.Y.Z", the version set once in the build
// (project(VERSION ...)), followed by the commit it was built from when built from a checkout.
#pragma once

#include <string_view>

namespace app {

std::string_view VersionLine();

}  // namespace app
