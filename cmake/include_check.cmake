# tarvek_refuse_includes(<target> <headers,...>): the build of <target>
# fails when a file of its folder includes one of the standard <headers>,
# or any system or toolkit header (check_standard_includes.cmake).
function(tarvek_refuse_includes target refused)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(check ${PROJECT_SOURCE_DIR}/cmake/check_standard_includes.cmake)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/refused_includes.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${CMAKE_CURRENT_SOURCE_DIR} -DANY_OWN_HEADER=ON -DREFUSED=${refused}
            -P ${check}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${sources} ${check}
    COMMENT "Checking the includes of ${target}"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)
endfunction()
