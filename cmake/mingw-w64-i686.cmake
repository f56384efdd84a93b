# Cross build of the 32-bit Windows program with Debian's MinGW-w64
# (package mingw-w64): cmake --preset win32
set(CMAKE_SYSTEM_PROCESSOR x86)
set(TARVEK_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
