# Fails when a source file of a folder includes anything but the C++
# standard library and the folder's own headers: the handling library must
# build on every system from standard C++ alone.
#
#   cmake -DFOLDER=<dir> [-DALSO_ALLOWED=a.h,b.h] [-DANY_OWN_HEADER=ON]
#         [-DREFUSED=filesystem,...] -P check_standard_includes.cmake
#
# <...> must name a standard header, and none of REFUSED; "..." a header in
# FOLDER or one of ALSO_ALLOWED (headers of ours that are themselves
# standard C++ only), or with ANY_OWN_HEADER any header of ours. The editor
# and start-up are checked with REFUSED=filesystem: they reach the file
# system only through windows_api.h and file_status.h, which name a file the
# way it is opened, never through a second conversion of its name.
cmake_minimum_required(VERSION 3.25)

if(NOT FOLDER)
  message(FATAL_ERROR "check_standard_includes: give -DFOLDER=<dir>")
endif()

set(standard_headers
  algorithm any array atomic barrier bit bitset charconv chrono codecvt compare
  complex concepts condition_variable coroutine deque exception execution
  expected filesystem format forward_list fstream functional future
  initializer_list iomanip ios iosfwd iostream istream iterator latch limits
  list locale map memory memory_resource mutex new numbers numeric optional
  ostream print queue random ranges ratio regex scoped_allocator semaphore set
  shared_mutex source_location span spanstream sstream stack stacktrace
  stdexcept stop_token streambuf string string_view strstream syncstream
  system_error thread tuple type_traits typeindex typeinfo unordered_map
  unordered_set utility valarray variant vector version
  cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp
  csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar
  cwctype)

file(GLOB sources "${FOLDER}/*.h" "${FOLDER}/*.cpp")
string(REPLACE "," ";" own_headers "${ALSO_ALLOWED}")
string(REPLACE "," ";" refused_headers "${REFUSED}")
foreach(source IN LISTS sources)
  get_filename_component(name "${source}" NAME)
  list(APPEND own_headers "${name}")
endforeach()

set(faults "")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "<([^>]+)>")
      if(NOT CMAKE_MATCH_1 IN_LIST standard_headers)
        string(APPEND faults "\n  ${source}: <${CMAKE_MATCH_1}> is not a standard C++ header")
      elseif(CMAKE_MATCH_1 IN_LIST refused_headers)
        string(APPEND faults "\n  ${source}: <${CMAKE_MATCH_1}> is refused in this folder")
      endif()
    elseif(line MATCHES "\"([^\"]+)\"")
      if(NOT ANY_OWN_HEADER AND NOT CMAKE_MATCH_1 IN_LIST own_headers)
        string(APPEND faults "\n  ${source}: \"${CMAKE_MATCH_1}\" is not a header of this folder")
      endif()
    else()
      string(APPEND faults "\n  ${source}: an include this check can't read: ${line}")
    endif()
  endforeach()
endforeach()

if(faults)
  if(REFUSED)
    message(FATAL_ERROR "Only standard C++ headers but ${REFUSED}, and headers of ours, may be included in ${FOLDER}:${faults}")
  endif()
  message(FATAL_ERROR "Only standard C++ headers and its own may be included in ${FOLDER}:${faults}")
endif()
