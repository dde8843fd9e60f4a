# Native libraries the engine stands on; all come from Debian packages (tools/debian-packages.txt).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SDL2 REQUIRED)
find_package(glm REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(Bullet REQUIRED)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
# The promotion clips' decoder: libvpx for the pictures, libwebm's parser for the container
# (libwebm-dev ships no pkg-config file).
pkg_check_modules(VPX REQUIRED IMPORTED_TARGET vpx)
find_path(WEBM_INCLUDE_DIR webm/webm_parser.h REQUIRED)
find_library(WEBM_LIBRARY webm REQUIRED)
add_library(popfield_webm INTERFACE)
target_include_directories(popfield_webm SYSTEM INTERFACE ${WEBM_INCLUDE_DIR})
target_link_libraries(popfield_webm INTERFACE ${WEBM_LIBRARY})

add_library(popfield_deps INTERFACE)
add_library(popfield::deps ALIAS popfield_deps)
target_compile_definitions(popfield_deps INTERFACE GLM_ENABLE_EXPERIMENTAL)
target_include_directories(popfield_deps SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS} /usr/include/stb)
target_link_libraries(popfield_deps INTERFACE
  SDL2::SDL2 glm::glm nlohmann_json::nlohmann_json SQLite::SQLite3 CURL::libcurl
  OpenSSL::Crypto ${BULLET_LIBRARIES} PkgConfig::EPOXY PkgConfig::OPENAL PkgConfig::VPX popfield_webm
  stb Threads::Threads)
