# What `cmake --install` puts under the prefix, in the places a Linux desktop looks, and the
# Debian package CPack makes of the same files (tools/setup.sh release).
include(GNUInstallDirs)

# The application's identifier on the desktop (its desktop entry, metainfo and icon names): the
# package identifier the build settings give the game (assets/build.json).
set(POPFIELD_APP_ID com.popfield.game)

# The project's web page, where its issues and the screenshots of docs/ are also found (under
# URL/issues and URL/docs/): the metainfo's addresses. Empty (the default) writes none.
set(POPFIELD_PROJECT_URL "" CACHE STRING "The project's web page (the metainfo's addresses)")

# A game's program goes in games/, as Debian has it; from there too the program finds its data
# in ../share/popfield beside itself (app/AssetLocation.h).
install(TARGETS popfield RUNTIME DESTINATION games)
# The program is linked with every relocation resolved at start-up, so that the table of them
# can be made read-only then.
target_link_options(popfield PRIVATE -Wl,-z,relro -Wl,-z,now)
install(DIRECTORY assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/popfield PATTERN fonts EXCLUDE)

# The fonts are those of the system's font packages where they are installed, the game's own
# copies otherwise (cmake/InstallFonts.cmake); the Debian package depends on the packages found.
set(popfield_fonts
    "DejaVuSans.ttf:/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf:fonts-dejavu-core"
    "Quicksand-Bold.ttf:/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf:fonts-quicksand")
set(font_packages)
set(font_files)
foreach(entry ${popfield_fonts})
  string(REGEX MATCH "^[^:]+:[^:]+" font "${entry}")
  string(REGEX MATCH "[^:]+$" package "${entry}")
  list(APPEND font_files "${font}")
  string(REGEX REPLACE "^[^:]+:" "" system_file "${font}")
  if(EXISTS ${system_file})
    list(APPEND font_packages ${package})
  endif()
endforeach()
install(CODE "set(POPFIELD_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")
set(POPFIELD_FONT_DIR \"${CMAKE_INSTALL_DATADIR}/popfield/fonts\")
set(POPFIELD_FONTS \"${font_files}\")")
install(SCRIPT cmake/InstallFonts.cmake)

install(FILES packaging/${POPFIELD_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The metainfo and the Debian changelog name the day of the commit built, so they are written at
# build time, as the version line is.
find_program(GZIP gzip REQUIRED)
set(release_dir ${CMAKE_BINARY_DIR}/packaging)
set(CPACK_PACKAGE_CONTACT "the popfield developers <developers@popfield.invalid>")
add_custom_target(popfield_release_files ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUT_DIR=${release_dir}
          -DVERSION=${PROJECT_VERSION} -DAPP_ID=${POPFIELD_APP_ID}
          -DPROJECT_URL=${POPFIELD_PROJECT_URL} -DCONTACT=${CPACK_PACKAGE_CONTACT}
          -DGZIP=${GZIP} -P ${CMAKE_SOURCE_DIR}/cmake/WriteReleaseFiles.cmake
  BYPRODUCTS ${release_dir}/${POPFIELD_APP_ID}.metainfo.xml ${release_dir}/changelog.gz
  VERBATIM)
install(FILES ${release_dir}/${POPFIELD_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 24 32 48 64 128 256 512)
  install(FILES assets/icons/${size}x${size}/popfield.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${POPFIELD_APP_ID}.png)
endforeach()
install(FILES assets/icons/popfield.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${POPFIELD_APP_ID}.svg)

# The manual page is made from the program's own help texts (the game's and the simulator's), so
# it cannot drift from them. Games go in section 6.
find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(man_page ${CMAKE_BINARY_DIR}/packaging/popfield.6)
  add_custom_command(
    OUTPUT ${man_page}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:popfield> -DHELP2MAN=${HELP2MAN}
            -DEXTRA=${CMAKE_SOURCE_DIR}/packaging/popfield.h2m -DOUT=${man_page} -DGZIP=${GZIP}
            -P ${CMAKE_SOURCE_DIR}/cmake/MakeManPage.cmake
    BYPRODUCTS ${man_page}.gz
    DEPENDS popfield ${CMAKE_SOURCE_DIR}/packaging/popfield.h2m
            ${CMAKE_SOURCE_DIR}/cmake/MakeManPage.cmake
    VERBATIM)
  add_custom_target(popfield_man_page ALL DEPENDS ${man_page})
  install(FILES ${man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
else()
  message(WARNING "help2man is missing (apt-get install help2man): no manual page is installed")
endif()

# The project's licence and those of the files it carries, in Debian's machine-readable copyright
# format; its changelog; the notices of the libraries the program links.
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${release_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(CODE "set(POPFIELD_PROGRAM \"$<TARGET_FILE:popfield>\")
set(POPFIELD_NOTICE_DIR \"${CMAKE_INSTALL_DOCDIR}/notices\")")
install(SCRIPT cmake/InstallNotices.cmake)

# The Debian package: its dependencies are computed from the libraries the program links.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME popfield)
set(CPACK_PACKAGE_VENDOR "the popfield developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "casual 3D dart game for a portrait window")
# Each line within the 80 columns of a package description.
set(CPACK_PACKAGE_DESCRIPTION
    "Drag a finger (or the mouse) and lift it to throw a dart on a ballistic\n"
    "arc: burst the balloons, chain the bombs and spare the dark ones.\n"
    "Progress is kept between runs.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # added to the fonts below
list(JOIN font_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
