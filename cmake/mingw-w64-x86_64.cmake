# Cross build of the same sources for 64-bit Windows. It is not shipped: it
# exists so the tests and the editor can run under wine64 on hosts that
# cannot execute 32-bit code: cmake --preset win64-wine
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(TARVEK_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
