# Makes zorvik's manual page: zorvik.1.in with its version, and its options
# as the options' table gives them (the program manual_options prints them).
# Run as: cmake -DOPTIONS=… -DIN=… -DOUT=… -DPROJECT_VERSION=… -P manpage.cmake
execute_process(COMMAND ${OPTIONS} OUTPUT_VARIABLE ZORVIK_OPTIONS RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OPTIONS} failed")
endif()
string(REGEX REPLACE "\n$" "" ZORVIK_OPTIONS "${ZORVIK_OPTIONS}")
configure_file(${IN} ${OUT} @ONLY)
