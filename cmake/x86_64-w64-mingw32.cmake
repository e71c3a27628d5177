# Cross-building 64-bit Windows programs with Debian's MinGW-w64 compilers
# (g++-mingw-w64-x86-64, zlib from libz-mingw-w64-dev), run here by 64-bit
# wine: its loader wine64, which needs no 32-bit code on the machine.
set(ZORVIK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(ZORVIK_WINE_NAMES wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
