# Makes the manual page from the program's --help and --version, with the simulator's own help
# (popfield simulate --help) as a section of its own and the fixed sections of EXTRA.
# and, compressed as Debian installs manual pages, OUT.gz beside it.
# Run with -DPROGRAM=... -DHELP2MAN=... -DEXTRA=... -DOUT=... -DGZIP=...
execute_process(COMMAND "${PROGRAM}" simulate --help OUTPUT_VARIABLE simulate
                COMMAND_ERROR_IS_FATAL ANY)
# The game's options: its help from the first option to its environment (the DESCRIPTION is
# EXTRA's own).
execute_process(COMMAND "${PROGRAM}" --help OUTPUT_VARIABLE options COMMAND_ERROR_IS_FATAL ANY)
string(FIND "${options}" "\n  -" first)
string(SUBSTRING "${options}" ${first} -1 options)
string(REGEX REPLACE "^\n" "" options "${options}")
string(FIND "${options}" "\nEnvironment:" environment)  # a section help2man makes itself
if(environment GREATER -1)
  string(SUBSTRING "${options}" 0 ${environment} options)
  string(APPEND options "\n")
endif()
# Verbatim in roff: no fill, a backslash written as \e, no line taken for a request.
function(verbatim var)
  set(text "${${var}}")
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")  # a minus sign, not a hyphen
  set(${var} "${text}" PARENT_SCOPE)
endfunction()
verbatim(simulate)
verbatim(options)
file(READ "${EXTRA}" extra)
set(include "${OUT}.h2m")
file(WRITE "${include}"
     "[OPTIONS]\n.nf\n${options}.fi\n\n${extra}\n[BALANCE SIMULATOR]\n.nf\n${simulate}.fi\n")
execute_process(
  COMMAND "${HELP2MAN}" --no-info --section=6 --manual=Games --source=popfield
          "--name=a casual 3D dart game" --include=${include} --output=${OUT} "${PROGRAM}"
  COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE "${include}")
# -n: no name or time in the header, so that the same page compresses to the same bytes.
execute_process(COMMAND "${GZIP}" -9nc "${OUT}" OUTPUT_FILE "${OUT}.gz" COMMAND_ERROR_IS_FATAL ANY)
