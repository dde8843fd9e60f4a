# What `cmake --install` puts under the prefix, in the places a Linux desktop looks, and the
# Debian package CPack makes of the same files (tools/setup.sh release).
include(GNUInstallDirs)

# The application's identifier on the desktop (its desktop entry, metainfo and icon names): the
# package identifier the build settings give the game (assets/build.json).
set(POPFIELD_APP_ID com.popfield.game)

install(TARGETS popfield RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The program looks for its data in ../share/popfield beside itself (app/AssetLocation.h).
install(DIRECTORY assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/popfield)

install(FILES packaging/${POPFIELD_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(packaging/${POPFIELD_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/${POPFIELD_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${POPFIELD_APP_ID}.metainfo.xml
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
            -DEXTRA=${CMAKE_SOURCE_DIR}/packaging/popfield.h2m -DOUT=${man_page}
            -P ${CMAKE_SOURCE_DIR}/cmake/MakeManPage.cmake
    DEPENDS popfield ${CMAKE_SOURCE_DIR}/packaging/popfield.h2m
            ${CMAKE_SOURCE_DIR}/cmake/MakeManPage.cmake
    VERBATIM)
  add_custom_target(popfield_man_page ALL DEPENDS ${man_page})
  install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
else()
  message(WARNING "help2man is missing (apt-get install help2man): no manual page is installed")
endif()

# The project's licence, and the notices of the libraries the program links.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(CODE "set(POPFIELD_PROGRAM \"$<TARGET_FILE:popfield>\")
set(POPFIELD_NOTICE_DIR \"${CMAKE_INSTALL_DOCDIR}/notices\")")
install(SCRIPT cmake/InstallNotices.cmake)

# The Debian package: its dependencies are computed from the libraries the program links.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME popfield)
set(CPACK_PACKAGE_VENDOR "the popfield developers")
set(CPACK_PACKAGE_CONTACT "the popfield developers <developers@popfield.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "casual 3D dart game for a portrait window")
set(CPACK_PACKAGE_DESCRIPTION
    "Drag a finger (or the mouse), lift it to throw a dart on a ballistic arc, burst the\n"
    "balloons, chain the bombs and spare the dark ones. Progress is kept between runs.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
