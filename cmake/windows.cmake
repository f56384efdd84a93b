# Build settings for the Windows program, with MinGW-w64 (the cross build of
# the toolchain files beside this one, or MSYS2 on Windows) or with MSVC.
# Included from the top CMakeLists.txt before any target is made.

# editor.rc is compiled by the resource compiler (windres under MinGW).
enable_language(RC)

if(MINGW)
  # The exe must start on a bare Windows: no libstdc++/libgcc/winpthread DLLs
  # beside it. Test programs are linked the same way so they run under Wine
  # without a DLL search path.
  add_link_options(-static -static-libgcc -static-libstdc++)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    # Floating point in SSE2 registers, as on x86-64 and as MSVC does by
    # default: the x87 unit's extra precision could round a value
    # differently from the 64-bit build that the tests run, and files saved
    # on every system must be the same bytes.
    add_compile_options(-msse2 -mfpmath=sse)
  endif()
elseif(MSVC)
  # The static C runtime, so no Visual C++ redistributable is needed.
  set(CMAKE_MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
  # The handling file is read and written through the C library's streams on
  # purpose; the "_s" variants would not build elsewhere.
  add_compile_definitions(_CRT_SECURE_NO_WARNINGS)
endif()
