# Writes, at build time, the files of the release that name the day of the commit built: the
# metainfo (its release date, and the project's addresses when the build has them) and the
# package's Debian changelog, compressed as Debian wants it. The day is the committer date of the
# checkout's HEAD; without git, SOURCE_DATE_EPOCH's day, else the day of the build. Each file is
# only rewritten when it changes, so an unchanged checkout rebuilds nothing.
# Run with -DSOURCE_DIR=... -DOUT_DIR=... -DVERSION=... -DAPP_ID=... -DPROJECT_URL=...
#   -DCONTACT=... -DGZIP=...
set(day "")
set(stamp "")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" log -1 --format=%cs%n%ct HEAD
                  OUTPUT_VARIABLE lines OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed
                  ERROR_QUIET)
  if(NOT failed AND lines MATCHES "^([0-9-]+)\n([0-9]+)$")
    set(day "${CMAKE_MATCH_1}")
    set(stamp "${CMAKE_MATCH_2}")
  endif()
endif()
if(NOT day)
  string(TIMESTAMP day "%Y-%m-%d" UTC)  # honours SOURCE_DATE_EPOCH
  string(TIMESTAMP stamp "%s" UTC)
endif()

function(write_if_changed file content)
  set(current "")
  if(EXISTS "${file}")
    file(READ "${file}" current)
  endif()
  if(NOT current STREQUAL content)
    file(WRITE "${file}" "${content}")
  endif()
endfunction()

# The addresses: the project's page (PROJECT_URL), its issues under it, and the screenshots of
# docs/ under it. Nothing is written without it: no address is made up.
set(RELEASE_DATE "${day}")
set(PROJECT_VERSION "${VERSION}")
set(URLS "")
set(SCREENSHOTS "")
if(PROJECT_URL)
  string(REGEX REPLACE "/+$" "" base "${PROJECT_URL}")
  string(APPEND URLS "  <url type=\"homepage\">${base}</url>\n"
         "  <url type=\"bugtracker\">${base}/issues</url>\n")
  string(APPEND SCREENSHOTS "  <screenshots>\n")
  set(default " type=\"default\"")
  foreach(shot "lobby.png:The lobby" "play.png:A stage in play" "result.png:A stage cleared"
          "settings.png:The settings")
    string(REPLACE ":" ";" parts "${shot}")
    list(GET parts 0 image)
    list(GET parts 1 caption)
    string(APPEND SCREENSHOTS "    <screenshot${default}>\n"
           "      <caption>${caption}</caption>\n"
           "      <image>${base}/docs/${image}</image>\n"
           "    </screenshot>\n")
    set(default "")
  endforeach()
  string(APPEND SCREENSHOTS "  </screenshots>\n")
endif()
file(READ "${SOURCE_DIR}/packaging/${APP_ID}.metainfo.xml.in" template)
string(CONFIGURE "${template}" metainfo @ONLY)
write_if_changed("${OUT_DIR}/${APP_ID}.metainfo.xml" "${metainfo}")

# Debian's changelog of a package without a Debian revision: one entry for this version, in the
# format dpkg-parsechangelog reads, pointing at the project's own CHANGELOG.md.
execute_process(COMMAND date -u -R -d "@${stamp}" OUTPUT_VARIABLE rfc2822
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
# One quoted string each: a list would take the semicolons for separators.
set(changelog "popfield (${VERSION}) unstable; urgency=medium\n\n")
string(APPEND changelog "  * Release ${VERSION}; its changes are in the project's CHANGELOG.md.\n\n")
string(APPEND changelog " -- ${CONTACT}  ${rfc2822}\n")
set(plain "${OUT_DIR}/changelog")
set(current "")
if(EXISTS "${plain}")
  file(READ "${plain}" current)
endif()
if(NOT current STREQUAL changelog OR NOT EXISTS "${plain}.gz")
  file(WRITE "${plain}" "${changelog}")
  # -n: no name or time in the header, so that the same changelog compresses to the same bytes.
  execute_process(COMMAND "${GZIP}" -9nc "${plain}" OUTPUT_FILE "${plain}.gz"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
