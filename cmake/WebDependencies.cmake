# The browser build's libraries: SDL2, Bullet, SQLite, OpenSSL's libcrypto and stb built for
# WebAssembly from Debian's source packages by tools/web/build-deps.sh into build/web/deps, the
# header-only libraries staged beside them, and what the toolchain brings itself (WebGL 2 through
# its GLES 3 headers, Web Audio through its OpenAL). Configured with emcmake; see tools/setup.sh.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "POPFIELD_WEB needs the WebAssembly toolchain: configure with emcmake "
                      "(tools/setup.sh web does)")
endif()

set(POPFIELD_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web/deps" CACHE PATH
    "the web libraries made by tools/web/build-deps.sh (prefix/ and headers/)")
if(NOT EXISTS "${POPFIELD_WEB_DEPS}/manifest.txt")
  message(FATAL_ERROR "no web libraries in ${POPFIELD_WEB_DEPS}; run tools/setup.sh web")
endif()
set(web_prefix "${POPFIELD_WEB_DEPS}/prefix")

# A throw is only caught when every C++ file on its way is compiled, and the program linked, with
# WebAssembly exceptions (the libraries were built so too): the game catches the JSON reader's
# errors.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

# Every byte of the program is downloaded on a player's first visit: the game's code is compiled
# for size, but for the folders whose code runs every frame (the scene and its components,
# physics, drawing, tweens and animation), which keep the speed build. Source options come last
# on the compile line, so their -O3 wins over the -Os.
add_compile_options(-Os)
file(GLOB_RECURSE popfield_frame_sources CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/engine/core/*.cpp" "${CMAKE_SOURCE_DIR}/engine/physics/*.cpp"
  "${CMAKE_SOURCE_DIR}/engine/render/*.cpp" "${CMAKE_SOURCE_DIR}/engine/tween/*.cpp"
  "${CMAKE_SOURCE_DIR}/engine/animation/*.cpp")
set_source_files_properties(${popfield_frame_sources} PROPERTIES COMPILE_OPTIONS -O3)

add_library(popfield_deps INTERFACE)
add_library(popfield::deps ALIAS popfield_deps)
target_compile_definitions(popfield_deps INTERFACE GLM_ENABLE_EXPERIMENTAL POPFIELD_GLES)
# SDL2's folder as an ordinary include path: it must come before the toolchain's own SDL 1
# headers, which sit on its system path under the same names.
target_include_directories(popfield_deps BEFORE INTERFACE "${web_prefix}/include/SDL2")
# Never all of /usr/include: its C headers are the desktop's.
target_include_directories(popfield_deps SYSTEM INTERFACE
  "${web_prefix}/include/bullet" "${web_prefix}/include" "${POPFIELD_WEB_DEPS}/headers"
  "${POPFIELD_WEB_DEPS}/headers/stb")
foreach(library SDL2 BulletDynamics BulletCollision LinearMath sqlite3 crypto stb)
  set(archive "${web_prefix}/lib/lib${library}.a")
  if(NOT EXISTS "${archive}")
    message(FATAL_ERROR "${archive} is missing; run tools/setup.sh web")
  endif()
  target_link_libraries(popfield_deps INTERFACE "${archive}")
endforeach()
# The toolchain's OpenAL plays through Web Audio.
target_link_libraries(popfield_deps INTERFACE openal)

# The page: the program (popfield.js, its loader, and popfield.wasm), the packed assets
# (popfield.data, made from build/web/assets, mounted at /assets) and index.html, all in build/web/dist/. The save's folder
# lives in the browser's IndexedDB (IDBFS).
function(popfield_web_page target app_library)
  set(dist "${CMAKE_BINARY_DIR}/dist")
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  # The assets as the page ships them (tools/web/pack_assets.py: the sounds in Ogg Vorbis, no
  # folder the page does not load), staged again after any change to the assets.
  set(packed "${CMAKE_BINARY_DIR}/assets")
  set(packed_stamp "${CMAKE_BINARY_DIR}/assets.stamp")
  set(pack "${CMAKE_SOURCE_DIR}/tools/web/pack_assets.py")
  file(GLOB_RECURSE assets CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*")
  add_custom_command(OUTPUT "${packed_stamp}"
    COMMAND Python3::Interpreter "${pack}" "${CMAKE_SOURCE_DIR}/assets" "${packed}"
    COMMAND ${CMAKE_COMMAND} -E touch "${packed_stamp}"
    DEPENDS ${assets} "${pack}"
    COMMENT "The assets as the page ships them: build/web/assets")
  add_custom_target(${target}_assets DEPENDS "${packed_stamp}")

  add_executable(${target} app/web/main.cpp)
  target_link_libraries(${target} PRIVATE ${app_library})
  set_target_properties(${target} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${dist}")
  target_link_options(${target} PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -sALLOW_MEMORY_GROWTH=1
    -sENVIRONMENT=web
    # The page's window.popfield.kept() and time() (app/web/PagePlay.cpp).
    -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_popfield_kept_stage,_popfield_kept_sound,_popfield_game_time
    -lidbfs.js
    "SHELL:--preload-file ${packed}@/assets")
  # The asset pack is made when the program links: any change to the assets links it anew.
  add_dependencies(${target} ${target}_assets)
  set_target_properties(${target} PROPERTIES LINK_DEPENDS "${packed_stamp}")

  add_custom_command(OUTPUT "${dist}/index.html"
    COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_SOURCE_DIR}/app/web/index.html" "${dist}/index.html"
    DEPENDS "${CMAKE_SOURCE_DIR}/app/web/index.html"
    COMMENT "The page: build/web/dist/index.html")
  add_custom_target(${target}_page ALL DEPENDS "${dist}/index.html")

  # Installable and offline: the manifest, the icons and the service worker, whose version key is
  # made from the files it caches, so it is written again after every change to any of them.
  set(pwa "${CMAKE_SOURCE_DIR}/tools/web/pwa.py")
  set(icon "${CMAKE_SOURCE_DIR}/assets/icons/popfield.svg")
  set(worker "${CMAKE_SOURCE_DIR}/tools/web/sw.js")
  add_custom_command(OUTPUT "${dist}/sw.js" "${dist}/manifest.webmanifest"
    COMMAND Python3::Interpreter "${pwa}" "${dist}" "${icon}" "${worker}"
    DEPENDS ${target} "${dist}/index.html" "${pwa}" "${icon}" "${worker}"
    COMMENT "The page's manifest, icons and service worker")
  add_custom_target(${target}_offline ALL DEPENDS "${dist}/sw.js")

  # The HTTP client's check in a browser (tools/web/http/run.sh builds and runs it).
  add_executable(http_check EXCLUDE_FROM_ALL tools/web/http/http_check.cpp)
  target_link_libraries(http_check PRIVATE popfield_engine)
  set_target_properties(http_check PROPERTIES SUFFIX ".js"
                        RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/http-check")
  target_link_options(http_check PRIVATE -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web
                      -sEXPORTED_FUNCTIONS=_main,_malloc,_free)

  # The standard benchmark scene in a page (tools/web/measure.mjs builds and opens it).
  set(bench_out "${CMAKE_BINARY_DIR}/bench-page")
  add_executable(bench_page EXCLUDE_FROM_ALL tools/web/bench/bench_page.cpp)
  target_link_libraries(bench_page PRIVATE ${app_library})
  target_include_directories(bench_page PRIVATE "${CMAKE_SOURCE_DIR}"
                             "${CMAKE_SOURCE_DIR}/tools/web/bench/shim")
  target_compile_definitions(bench_page PRIVATE POPFIELD_ASSET_DIR="/assets")
  # The shim's benchmark loop, which the page does not run, leaves its variable unused.
  target_compile_options(bench_page PRIVATE -Wno-unused-variable)
  set_target_properties(bench_page PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${bench_out}")
  target_link_options(bench_page PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web
    -sEXPORTED_FUNCTIONS=_main,_malloc,_free
    "SHELL:--preload-file ${packed}@/assets")
  add_dependencies(bench_page ${target}_assets)
  set_target_properties(bench_page PROPERTIES LINK_DEPENDS "${packed_stamp}")
  add_custom_command(TARGET bench_page POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_SOURCE_DIR}/tools/web/bench/index.html"
            "${bench_out}/index.html")
endfunction()
