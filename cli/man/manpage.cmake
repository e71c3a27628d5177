# Makes the manual page of zorvik-cli from the tool's own help: help2man reads
# `zorvik-cli --help` and `--version`; the help of every subcommand is added
# as a section of its own, and man/zorvik-cli.h2m adds examples and the exit
# statuses. Run as: cmake -DCLI=… -DHELP2MAN=… -DEXTRA=… -DWORK=… -DOUT=… -P manpage.cmake
# The subcommands are the first words of the tool's option list, after the
# line of its own options.
execute_process(COMMAND ${CLI} --list-options OUTPUT_VARIABLE grammar RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${CLI} --list-options failed")
endif()
string(REGEX MATCHALL "\n[^ \n]+" subcommands "${grammar}")
list(TRANSFORM subcommands STRIP)
set(include "[SUBCOMMANDS]\n")
foreach(sub IN LISTS subcommands)
  execute_process(COMMAND ${CLI} ${sub} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CLI} ${sub} --help failed")
  endif()
  # As roff text: backslashes escaped, no line taken for a request.
  string(REPLACE "\\" "\\e" help "${help}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
  string(APPEND include ".SS \"${sub}\"\n.nf\n${help}.fi\n")
endforeach()
file(WRITE ${WORK} "${include}")
execute_process(
  COMMAND ${HELP2MAN} --no-info --section=1
          "--name=list, extract and check LOD resource archives"
          --include=${WORK} --include=${EXTRA} --output=${OUT} ${CLI}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed")
endif()
