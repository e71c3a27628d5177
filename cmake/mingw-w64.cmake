# What the MinGW-w64 toolchain files share: Debian's cross compilers for
# ZORVIK_MINGW_TRIPLE, static linking (an .exe runs without any DLL beside
# it), and wine as the emulator through which ctest and GoogleTest's test
# discovery run the programs here. Set ZORVIK_MINGW_TRIPLE, CMAKE_SYSTEM_PROCESSOR
# and ZORVIK_WINE_NAMES before including it.
set(CMAKE_SYSTEM_NAME Windows)

# The posix thread model gives std::thread and std::mutex.
set(CMAKE_C_COMPILER ${ZORVIK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZORVIK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZORVIK_MINGW_TRIPLE}-windres)

# Libraries and headers for the target only; tools from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ZORVIK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The header-only library of the command-line tool comes from the host's
# package; only its own folder is added, never all of /usr/include.
set(nlohmann_json_DIR ${CMAKE_CURRENT_LIST_DIR}/host-headers CACHE PATH "")

# GoogleTest is built from the sources of Debian's googletest package.
set(ZORVIK_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources to build")

find_program(ZORVIK_WINE NAMES ${ZORVIK_WINE_NAMES} PATHS /usr/lib/wine)
if(ZORVIK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZORVIK_WINE})
endif()
