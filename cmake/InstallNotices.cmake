# Installs the copyright notice of every library the program is built with, from the Debian
# package that provides it (/usr/share/doc/<package>/copyright), into POPFIELD_NOTICE_DIR with an
# index. The libraries are read from the program itself (its dynamic section), so a new link
# brings its notice without an edit here; the ones compiled into it from headers or a static
# archive leave no trace there and are named below.
# Set by the install step: POPFIELD_PROGRAM (the built program), POPFIELD_NOTICE_DIR.
cmake_policy(VERSION 3.25)
set(compiled_in nlohmann-json3-dev libglm-dev libimgui-dev)
# The compiler's own run-time libraries carry the GCC run-time exception (no notice is due), and
# the C library is the system's; the sanitizers only exist in the test build.
set(system_packages libc6 libstdc++6 libgcc-s1 libasan8 libubsan1)

if(IS_ABSOLUTE "${POPFIELD_NOTICE_DIR}")
  set(notice_dir "$ENV{DESTDIR}${POPFIELD_NOTICE_DIR}")
else()
  set(notice_dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${POPFIELD_NOTICE_DIR}")
endif()

find_program(OBJDUMP objdump)
find_program(DPKG_QUERY dpkg-query)
if(NOT OBJDUMP OR NOT DPKG_QUERY)
  message(WARNING "objdump or dpkg-query is missing: the libraries' notices are not installed")
  return()
endif()

execute_process(COMMAND "${OBJDUMP}" -p "${POPFIELD_PROGRAM}" OUTPUT_VARIABLE dynamic
                COMMAND_ERROR_IS_FATAL ANY)
# Where the loader finds each of them, so that a name is looked up as the file actually used
# (a library of the same name for another architecture is not it).
find_program(LDD ldd)
set(resolved "")
if(LDD)
  execute_process(COMMAND "${LDD}" "${POPFIELD_PROGRAM}" OUTPUT_VARIABLE resolved ERROR_QUIET)
endif()
string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${dynamic}")
set(index "Libraries the program is built with, and the Debian package each notice comes from.\n\n")
set(packages)
foreach(entry ${needed})
  string(REGEX REPLACE "NEEDED +" "" library "${entry}")
  string(STRIP "${library}" library)
  set(pattern "*/${library}")
  string(FIND "${resolved}" "\t${library} => " at)
  if(at GREATER -1)
    string(SUBSTRING "${resolved}" ${at} -1 rest)
    if(rest MATCHES "=> (/[^ \n]+)")
      # The database may name it under /lib or /usr/lib: match the folders below either.
      string(REGEX REPLACE "^(/usr)?/lib/" "*/" pattern "${CMAKE_MATCH_1}")
    endif()
  endif()
  execute_process(COMMAND "${DPKG_QUERY}" --search "${pattern}" OUTPUT_VARIABLE owners
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    message(WARNING "no Debian package provides ${library}: its notice is not installed")
    continue()
  endif()
  # "libsdl2-2.0-0:amd64: /usr/lib/x86_64-linux-gnu/libSDL2-2.0.so.0": the package is the first.
  string(REGEX MATCH "^[^:,]+" package "${owners}")
  if(package IN_LIST system_packages)
    continue()
  endif()
  string(APPEND index "${library}: ${package}\n")
  list(APPEND packages ${package})
endforeach()
foreach(package ${compiled_in})
  string(APPEND index "compiled in: ${package}\n")
  list(APPEND packages ${package})
endforeach()
list(REMOVE_DUPLICATES packages)

file(MAKE_DIRECTORY "${notice_dir}")
foreach(package ${packages})
  set(source "/usr/share/doc/${package}/copyright")
  if(NOT EXISTS "${source}")
    message(WARNING "${source} is missing: that notice is not installed")
    continue()
  endif()
  message(STATUS "Installing: ${notice_dir}/${package}.copyright")
  configure_file("${source}" "${notice_dir}/${package}.copyright" COPYONLY)
endforeach()
file(WRITE "${notice_dir}/README" "${index}")
