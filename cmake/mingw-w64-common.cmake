# Shared part of the MinGW-w64 toolchain files: the caller sets
# TARVEK_MINGW_TRIPLET (i686-w64-mingw32 or x86_64-w64-mingw32) and
# CMAKE_SYSTEM_PROCESSOR, then includes this file.
set(CMAKE_SYSTEM_NAME Windows)

# The POSIX thread model: with the Win32 one, GCC 12's libstdc++ has no
# std::mutex, which GoogleTest needs. The runtime, winpthread included, is
# linked statically (cmake/windows.cmake), so the exe still needs no DLL.
find_program(TARVEK_MINGW_CC NAMES ${TARVEK_MINGW_TRIPLET}-gcc-posix ${TARVEK_MINGW_TRIPLET}-gcc
             REQUIRED)
find_program(TARVEK_MINGW_CXX NAMES ${TARVEK_MINGW_TRIPLET}-g++-posix ${TARVEK_MINGW_TRIPLET}-g++
             REQUIRED)
set(CMAKE_C_COMPILER ${TARVEK_MINGW_CC})
set(CMAKE_CXX_COMPILER ${TARVEK_MINGW_CXX})
set(CMAKE_RC_COMPILER ${TARVEK_MINGW_TRIPLET}-windres)

# Headers and libraries come from the cross sysroot only; programs that run
# during the build (none of ours) come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TARVEK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
