# zorvik_windows_resources(TARGET FILENAME DESCRIPTION): gives a Windows build
# of TARGET the program icon and a version record. Does nothing elsewhere.
function(zorvik_windows_resources target filename description)
  if(NOT WIN32)
    return()
  endif()
  enable_language(RC)
  set(ZORVIK_RC_FILENAME "${filename}")
  set(ZORVIK_RC_DESCRIPTION "${description}")
  set(ZORVIK_RC_ICON "${PROJECT_SOURCE_DIR}/ui/resources/zorvik.ico")
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}.rc")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/version.rc.in" "${rc}" @ONLY)
  target_sources(${target} PRIVATE "${rc}")
endfunction()
