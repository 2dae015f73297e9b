# A native module registers itself from a static initialiser that nothing references, so the
# linker would drop it from a static archive. corvanto_module() builds the module as NAME_objects
# and exposes NAME, which links the archive whole into every executable that uses it.
# Every module made under modules/ is listed in the global property CORVANTO_MODULES, which
# app/ reads to link them all into corvanto.
function(corvanto_module name)
  add_library(${name}_objects STATIC ${ARGN})
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}_objects>")
  set_property(GLOBAL APPEND PROPERTY CORVANTO_MODULES ${name})
endfunction()

# Adds a GoogleTest executable whose tests CTest discovers one by one. RUN_SERIAL keeps load
# tests from sharing the two cores with other tests, whose time-outs they would otherwise test.
# GUI marks tests that drive GTK under Xvfb: the TSan build lists them as disabled, since GTK,
# GLib and pango are not instrumented and take their locks across libraries in ways
# ThreadSanitizer misreads (lock in one library, unlock in another). RESOURCE_LOCK names a
# resource that the tests of several executables must not use at the same time. LSAN_SUPPRESSIONS
# names a suppression file of the test's own for LeakSanitizer, in place of tests/lsan.supp.
function(corvanto_test name)
  cmake_parse_arguments(T "RUN_SERIAL;GUI" "RESOURCE_LOCK;LSAN_SUPPRESSIONS" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main)
  set(serial FALSE)
  if(T_RUN_SERIAL)
    set(serial TRUE)
  endif()
  set(disabled FALSE)
  if(T_GUI AND CORVANTO_SANITIZER STREQUAL "thread")
    set(disabled TRUE)
  endif()
  set(lock "")
  if(T_RESOURCE_LOCK)
    set(lock RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  set(environment "")
  if(T_LSAN_SUPPRESSIONS)
    set(environment ENVIRONMENT "LSAN_OPTIONS=suppressions=${T_LSAN_SUPPRESSIONS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 RUN_SERIAL ${serial} DISABLED ${disabled} ${lock} ${environment})
endfunction()
