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
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)

add_library(popfield_deps INTERFACE)
add_library(popfield::deps ALIAS popfield_deps)
target_compile_definitions(popfield_deps INTERFACE GLM_ENABLE_EXPERIMENTAL)
target_include_directories(popfield_deps SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS} /usr/include/stb)
target_link_libraries(popfield_deps INTERFACE
  SDL2::SDL2 glm::glm nlohmann_json::nlohmann_json SQLite::SQLite3 CURL::libcurl
  OpenSSL::Crypto ${BULLET_LIBRARIES} PkgConfig::EPOXY PkgConfig::OPENAL PkgConfig::FFMPEG
  stb Threads::Threads)
