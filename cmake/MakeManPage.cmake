# Makes the manual page from the program's --help and --version, with the simulator's own help
# (popfield simulate --help) as a section of its own and the fixed sections of EXTRA.
# Run with -DPROGRAM=... -DHELP2MAN=... -DEXTRA=... -DOUT=...
execute_process(COMMAND "${PROGRAM}" simulate --help OUTPUT_VARIABLE simulate
                COMMAND_ERROR_IS_FATAL ANY)
# Verbatim in roff: no fill, a backslash written as \e, no line taken for a request.
string(REPLACE "\\" "\\e" simulate "${simulate}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" simulate "${simulate}")
string(REPLACE "-" "\\-" simulate "${simulate}")  # a minus sign, not a hyphen
file(READ "${EXTRA}" extra)
set(include "${OUT}.h2m")
file(WRITE "${include}" "${extra}\n[BALANCE SIMULATOR]\n.nf\n${simulate}.fi\n")
execute_process(
  COMMAND "${HELP2MAN}" --no-info --section=6 --manual=Games --source=popfield
          "--name=a casual 3D dart game" --include=${include} --output=${OUT} "${PROGRAM}"
  COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE "${include}")
