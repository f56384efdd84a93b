# The zip for Windows users. Included from the end of the top CMakeLists.txt,
# once every target exists. (editor/ makes tarvek.exe a GUI program with
# editor.rc compiled in; scripts/test-windows.sh checks both.)

# cmake --install puts the programs and the readme at the top of the prefix;
# cpack (ZIP) makes tarvek-win32.zip of them.
set(tarvek_programs tarvek-cfg)
if(TARGET tarvek)
  list(PREPEND tarvek_programs tarvek)
endif()
install(TARGETS ${tarvek_programs} RUNTIME DESTINATION .)
# The readme with CR LF line ends, for Notepad.
configure_file(${PROJECT_SOURCE_DIR}/packaging/README-windows.txt
               ${CMAKE_BINARY_DIR}/packaging/README.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt DESTINATION .)

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(CPACK_SYSTEM_NAME win32)
else()
  set(CPACK_SYSTEM_NAME win64)
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tarvek)
set(CPACK_PACKAGE_VENDOR "Tarvek")
set(CPACK_PACKAGE_FILE_NAME tarvek-${CPACK_SYSTEM_NAME})
set(CPACK_STRIP_FILES ON)
include(CPack)
