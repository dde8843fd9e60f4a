# Installs the game's fonts into its data folder: a link to the system font package's file where
# that is installed (the Debian package depends on those packages), the game's own copy
# otherwise. Under /usr (the Debian package) the link is relative, as Debian wants a link within
# /usr; elsewhere it names the system file, so that a prefix moved as a whole keeps its fonts.
# Set by the install step: POPFIELD_SOURCE_DIR, POPFIELD_FONT_DIR (relative to the prefix) and
# POPFIELD_FONTS, entries of "name:system file".
cmake_policy(VERSION 3.25)
set(dir "${CMAKE_INSTALL_PREFIX}/${POPFIELD_FONT_DIR}")
foreach(entry ${POPFIELD_FONTS})
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 system_file)
  if(NOT EXISTS "${system_file}")
    file(INSTALL "${POPFIELD_SOURCE_DIR}/assets/fonts/${name}" DESTINATION "${dir}")
    continue()
  endif()
  set(target "${system_file}")
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    file(RELATIVE_PATH target "${dir}" "${system_file}")
  endif()
  message(STATUS "Installing: ${dir}/${name} -> ${target}")
  file(MAKE_DIRECTORY "$ENV{DESTDIR}${dir}")
  file(REMOVE "$ENV{DESTDIR}${dir}/${name}")
  file(CREATE_LINK "${target}" "$ENV{DESTDIR}${dir}/${name}" SYMBOLIC)
endforeach()
