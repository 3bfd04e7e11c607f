# Helpers that keep the per-folder CMakeLists short.

# zk_library(name DIR dir [EXCLUDE regex...] LIBS ... [PRIVATE_LIBS ...]): a
# static library made of every .cpp below dir, with the repository root as
# include root. LIBS are the rings (and libraries) its headers expose to
# dependants; PRIVATE_LIBS are third-party libraries only its own sources see,
# so an outer ring cannot include their headers.
function(zk_library name)
  cmake_parse_arguments(A "" "DIR" "EXCLUDE;LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  foreach(rx IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${rx}")
  endforeach()
  if(NOT srcs)
    # Nothing built here yet: an interface target keeps dependants linking.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${ZK_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_LIBS} PRIVATE ${A_PRIVATE_LIBS})
endfunction()

# zk_test(name DIR dir [EXCLUDE regex...] LIBS ... [SLOW pattern...]): one
# GoogleTest program of every .cpp below dir (less the excluded: a subfolder
# built as a program of its own), registered with ctest test by test; the
# tests matching a SLOW pattern (GoogleTest filter syntax) carry the label
# "slow", so that `ctest -LE slow` leaves them out.
function(zk_test name)
  cmake_parse_arguments(A "" "DIR" "EXCLUDE;LIBS;PROPERTIES;SLOW" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  foreach(rx IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${rx}")
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${ZK_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE ZK_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ZK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  zk_discover_tests(${name} SLOW ${A_SLOW} PROPERTIES ${A_PROPERTIES})
endfunction()

# zk_discover_tests(target [SLOW pattern...] [PROPERTIES ...]): registers a
# GoogleTest program's tests with ctest, those matching a SLOW pattern with
# the label "slow".
function(zk_discover_tests target)
  cmake_parse_arguments(A "" "" "SLOW;PROPERTIES" ${ARGN})
  include(GoogleTest)
  if(NOT A_SLOW)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ${A_PROPERTIES})
    return()
  endif()
  list(JOIN A_SLOW ":" slow)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${slow}" PROPERTIES ${A_PROPERTIES})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_FILTER "${slow}" PROPERTIES ${A_PROPERTIES} LABELS slow)
endfunction()
