# Run by CPack once the zip's files are staged: builds the Windows installer
# zorvik-VERSION-ARCH.msi from the same files with wixl and msibuild
# (Debian's msitools), next to the zip. Its variables come from
# cmake/Packaging.cmake as CPACK_ZORVIK_*.
find_program(WIXL wixl)
find_program(MSIBUILD msibuild)
if(NOT WIXL OR NOT MSIBUILD)
  message(FATAL_ERROR "The installer needs wixl and msibuild: apt-get install wixl msitools")
endif()

set(staging ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
set(work ${CPACK_TOPLEVEL_DIRECTORY}/msi)
set(msi ${CPACK_PACKAGE_DIRECTORY}/${CPACK_ZORVIK_MSI_NAME})
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
foreach(name zorvik.exe zorvik-cli.exe README.txt LICENSE.txt)
  if(NOT EXISTS ${staging}/${name})
    message(FATAL_ERROR "The installer's ${name} is not in ${staging}")
  endif()
  file(COPY ${staging}/${name} DESTINATION ${work})
endforeach()
file(COPY ${CPACK_ZORVIK_ICON} DESTINATION ${work})
get_filename_component(icon ${CPACK_ZORVIK_ICON} NAME)

# wixl takes the files' paths relative to the folder it runs in.
execute_process(
  COMMAND ${WIXL} -a ${CPACK_ZORVIK_MSI_ARCH} -D Version=${CPACK_PACKAGE_VERSION}
          -D Win64=${CPACK_ZORVIK_WIN64} -D ProgramFiles=${CPACK_ZORVIK_PROGRAM_FILES}
          -D Staging=. -D Icon=${icon} -D Publisher=${CPACK_ZORVIK_PUBLISHER} -o ${msi} ${CPACK_ZORVIK_WXS}
  WORKING_DIRECTORY ${work}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "wixl failed on ${CPACK_ZORVIK_WXS}")
endif()

# wixl leaves the tables without a code page and drops every text outside
# ASCII from them: give them Windows' Cyrillic code page, then the Russian
# texts. It also makes every shortcut an advertised one (started through the
# installer's feature); the Start-menu entry is a plain link to the program.
file(WRITE ${work}/_ForceCodepage.idt "\r\n\r\n1251\t_ForceCodepage\r\n")
execute_process(COMMAND ${MSIBUILD} ${msi} -i ${work}/_ForceCodepage.idt RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "msibuild could not set the code page of ${msi}")
endif()
foreach(query
    "UPDATE `Shortcut` SET `Name` = 'Зорвик LOD файлов', `Target` = '[#zorvik.exe]' WHERE `Shortcut` = 'StartMenu'"
    "UPDATE `Registry` SET `Value` = 'Архив ресурсов LOD' WHERE `Key` = 'Software\\Classes\\Zorvik.LodArchive'")
  execute_process(COMMAND ${MSIBUILD} ${msi} -q ${query} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "msibuild failed on ${msi}: ${query}")
  endif()
endforeach()
message(STATUS "Windows installer ${msi} generated.")
