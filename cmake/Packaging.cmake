# `cmake --build build --target package`: on Linux a Debian package with both
# programs, the desktop entry, the icon, the MIME type, the manual page and the
# completion, its Depends computed from the libraries linked; on Windows a zip
# with the two programs, a short readme and the licence, and an installer of
# the same.
set(CPACK_PACKAGE_NAME zorvik)
set(CPACK_PACKAGE_VENDOR "${ZORVIK_PUBLISHER}")
set(CPACK_PACKAGE_CONTACT "${ZORVIK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Viewer and extractor for LOD resource archives")
# Lines of at most 80 characters: the package tools show them as they are.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Zorvik opens LOD resource archives (.lod, .dod, .mm6), lists their\n"
    "entries and writes them out as files, unpacking the zlib-packed ones.\n"
    "zorvik-cli does the same from the command line, for scripts.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "zorvik-${PROJECT_VERSION}-windows")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  # The window program, where this build makes one.
  if(TARGET zorvik)
    install(TARGETS zorvik RUNTIME DESTINATION .)
  endif()
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/windows-readme.txt DESTINATION . RENAME README.txt)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
  # Beside the zip, an installer of the same files (cmake/msi.cmake), where
  # this build makes the window.
  if(TARGET zorvik)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
      set(CPACK_ZORVIK_MSI_ARCH x64)
      set(CPACK_ZORVIK_WIN64 yes)
      set(CPACK_ZORVIK_PROGRAM_FILES ProgramFiles64Folder)
    else()
      set(CPACK_ZORVIK_MSI_ARCH x86)
      set(CPACK_ZORVIK_WIN64 no)
      set(CPACK_ZORVIK_PROGRAM_FILES ProgramFilesFolder)
    endif()
    set(CPACK_ZORVIK_MSI_NAME "zorvik-${PROJECT_VERSION}-${CPACK_ZORVIK_MSI_ARCH}.msi")
    set(CPACK_ZORVIK_WXS ${PROJECT_SOURCE_DIR}/packaging/windows/zorvik.wxs)
    set(CPACK_ZORVIK_ICON ${PROJECT_SOURCE_DIR}/ui/resources/zorvik.ico)
    set(CPACK_ZORVIK_PUBLISHER "${ZORVIK_PUBLISHER}")
    set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/msi.cmake)
  endif()
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # zorvik_VERSION_ARCH.deb
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Debian's own files of a package: who holds the copyright and under which
  # terms (the licence's text, which Debian wants here rather than a LICENSE
  # file), and what changed (a native package's changelog.gz).
  include(GNUInstallDirs)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  zorvik_install_gzipped(${PROJECT_SOURCE_DIR}/packaging/debian/changelog ${CMAKE_INSTALL_DOCDIR})
endif()

include(CPack)
