# Cross-building 32-bit Windows programs with Debian's MinGW-w64 compilers
# (g++-mingw-w64-i686, zlib from libz-mingw-w64-dev), run here by wine.
set(ZORVIK_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(ZORVIK_WINE_NAMES wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
