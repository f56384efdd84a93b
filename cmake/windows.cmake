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

# What Explorer shows of a program: the icon, the version resource (product
# and file version from project(VERSION)) and, given MANIFEST, the
# application manifest. resources/program.rc.in configured for TARGET.
set(TARVEK_VENDOR "Tarvek" CACHE STRING "Company name in the Windows programs' version resource")
function(tarvek_program_resources target description)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "MANIFEST" "")
  set(TARVEK_PROGRAM ${target})
  set(TARVEK_FILE_DESCRIPTION "${description}")
  set(TARVEK_ICON_FILE ${PROJECT_SOURCE_DIR}/resources/icons/tarvek.ico)
  set(TARVEK_MANIFEST_LINE "")
  if(arg_MANIFEST)
    # 1: the manifest of an exe; 24: RT_MANIFEST.
    set(TARVEK_MANIFEST_LINE "1 24 \"${arg_MANIFEST}\"")
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-program.rc)
  configure_file(${PROJECT_SOURCE_DIR}/resources/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # The resource compiler finds resource.h there; a new icon or manifest
  # rebuilds the resources.
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${TARVEK_ICON_FILE} ${arg_MANIFEST})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/resources)
endfunction()
