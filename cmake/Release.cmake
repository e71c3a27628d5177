# What a release says about itself, kept in one place: the newest entry of
# packaging/debian/changelog gives the version (checked against the
# project's), the date and the maintainer; LICENSE gives the copyright line
# and the publisher (checked against packaging/debian/copyright); the
# AppStream id and the address of the window's picture are set here. Also zorvik_install_gzipped() for the
# manual pages and the changelog, which Debian wants compressed.

file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog changelog)
list(GET changelog 0 top)
if(NOT top MATCHES "^zorvik \\(([^)]+)\\) ")
  message(FATAL_ERROR "packaging/debian/changelog: the first line names no version: ${top}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/debian/changelog starts at ${CMAKE_MATCH_1}, the project is "
                      "${PROJECT_VERSION}: add an entry for this version")
endif()
# The entry's trailer: " -- NAME <ADDRESS>  Wed, 16 Dec 2026 09:00:00 +0000".
foreach(line IN LISTS changelog)
  if(line MATCHES "^ -- (.+ <[^>]+>)  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(ZORVIK_MAINTAINER "${CMAKE_MATCH_1}")
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND months ${CMAKE_MATCH_3} month)
    math(EXPR month "${month} + 1" OUTPUT_FORMAT DECIMAL)
    string(LENGTH "${month}" digits)
    if(digits EQUAL 1)
      set(month "0${month}")
    endif()
    set(day ${CMAKE_MATCH_2})
    string(LENGTH "${day}" digits)
    if(digits EQUAL 1)
      set(day "0${day}")
    endif()
    set(ZORVIK_RELEASE_DATE "${CMAKE_MATCH_4}-${month}-${day}")
    break()
  endif()
endforeach()
if(NOT ZORVIK_RELEASE_DATE)
  message(FATAL_ERROR "packaging/debian/changelog: the first entry has no ' -- NAME <ADDRESS>  DATE' line")
endif()

# The copyright line of LICENSE: "Copyright (c) YEAR HOLDER". The holder is
# the publisher that the installer, the programs' version records and the
# software centres name.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE copyright REGEX "^Copyright \\(c\\) ")
if(NOT copyright MATCHES "^Copyright \\(c\\) ([0-9]+) (.+)$")
  message(FATAL_ERROR "LICENSE has no 'Copyright (c) YEAR HOLDER' line")
endif()
set(ZORVIK_COPYRIGHT "${copyright}")
set(copyright_year "${CMAKE_MATCH_1}")
set(ZORVIK_PUBLISHER "${CMAKE_MATCH_2}")
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/debian/copyright debian_copyright
     REGEX "^Copyright: ")
if(NOT debian_copyright STREQUAL "Copyright: ${copyright_year} ${ZORVIK_PUBLISHER}")
  message(FATAL_ERROR "packaging/debian/copyright says '${debian_copyright}', LICENSE says "
                      "'${copyright}'")
endif()

# The AppStream id: reverse-DNS of where the project is published, and never
# to change once software centres know it. The picture is the README's
# (docs/screenshot.png) at the release's tag there.
set(ZORVIK_APPSTREAM_ID io.github.zorvik.zorvik)
set(ZORVIK_SCREENSHOT_URL
    "https://raw.githubusercontent.com/zorvik/zorvik/v${PROJECT_VERSION}/docs/screenshot.png"
    CACHE STRING "Where software centres fetch the picture of the window")

# zorvik_install_gzipped(FILE DESTINATION): installs FILE.gz, compressed as
# Debian asks (gzip -9, no name or time stamp inside, so builds are equal).
if(NOT WIN32)
  find_program(ZORVIK_GZIP gzip REQUIRED)
endif()
function(zorvik_install_gzipped file destination)
  get_filename_component(name ${file} NAME)
  set(copy ${CMAKE_CURRENT_BINARY_DIR}/gzipped/${name})
  add_custom_command(
    OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${file} ${copy}
    COMMAND ${ZORVIK_GZIP} -n -9 -f ${copy}
    DEPENDS ${file}
    VERBATIM)
  string(MAKE_C_IDENTIFIER "gzip_${name}" target)
  add_custom_target(${target} ALL DEPENDS ${copy}.gz)
  install(FILES ${copy}.gz DESTINATION ${destination})
endfunction()
