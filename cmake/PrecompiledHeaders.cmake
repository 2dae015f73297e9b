# Precompiled headers: in a build without optimisation (the sanitizer builds), much of the time
# a test, GTK or HTTP file takes to compile goes to reading the same heavy headers (GoogleTest,
# gtkmm, cpp-httplib) again. A packager may turn them off; the tree builds the same either way,
# as every file still includes what it uses.
option(CORVANTO_PRECOMPILED_HEADERS "Precompile the heavy headers that many files share" ON)
# Only without optimisation: in an optimised build the compiler's time goes to making code, so
# they spare nothing measurable, and GCC 12 then reports overflows inside std::string that are
# not there.
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(CORVANTO_PRECOMPILED_HEADERS OFF)
endif()

# The standard headers most of our files use: cheap one by one, not together in every file.
set(CORVANTO_COMMON_HEADERS
  <algorithm> <chrono> <cstdint> <functional> <map> <memory> <mutex> <optional> <string>
  <string_view> <utility> <vector>)

# Gives TARGET, whose files are all C++, a precompiled header of its own made of the common
# headers and HEADERS; worth it for a target of many files that share heavy headers.
function(corvanto_precompile target)
  if(NOT CORVANTO_PRECOMPILED_HEADERS)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${CORVANTO_COMMON_HEADERS} ${ARGN})
endfunction()

# The tests' files are many, and each reads GoogleTest: they share one precompiled
# header, made once by corvanto_test_headers. GCC takes a shared one only where the options that
# shape the code agree: -pthread (it defines _REENTRANT) and position independence, which the
# tests leave to the compiler's default.
function(corvanto_share_test_headers)
  if(NOT CORVANTO_PRECOMPILED_HEADERS)
    return()
  endif()
  set(stub ${CMAKE_CURRENT_BINARY_DIR}/corvanto_test_headers.cpp)
  file(CONFIGURE OUTPUT ${stub} CONTENT "")
  add_library(corvanto_test_headers OBJECT ${stub})
  target_precompile_headers(corvanto_test_headers PRIVATE
    ${CORVANTO_COMMON_HEADERS} <filesystem> <fstream> <sstream> <thread> <gtest/gtest.h>)
  _corvanto_test_options(corvanto_test_headers)
  _corvanto_share_in(${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

function(_corvanto_test_options target)
  set_property(TARGET ${target} PROPERTY POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${target} PRIVATE -pthread)
  # GoogleTest's definitions shape its header.
  target_link_libraries(${target} PRIVATE GTest::gtest)
endfunction()

function(_corvanto_share_in directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(target STREQUAL "corvanto_test_headers"
        OR NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    set(has_c FALSE)
    set(has_cxx FALSE)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\.cpp$")
        set(has_cxx TRUE)
      elseif(source MATCHES "\\.c$")
        set(has_c TRUE)
      endif()
    endforeach()
    # A shared header serves one language only: the few targets that mix in C go without.
    if(has_cxx AND NOT has_c)
      _corvanto_test_options(${target})
      set_property(TARGET ${target} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM corvanto_test_headers)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    _corvanto_share_in(${subdirectory})
  endforeach()
endfunction()
