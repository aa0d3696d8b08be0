# Helpers shared by every component.

set(VANTREL_TEST_MEDIA_DIR ${CMAKE_BINARY_DIR}/test-media)

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# Warnings on for every project target (and the moc and QML compiler output
# built into them); with VANTREL_WERROR, as CI builds, a warning fails the
# build. A false warning is silenced where it arises, with a comment saying
# why, never here.
option(VANTREL_WERROR "Treat compiler warnings in project code as errors" OFF)
add_library(vantrel_warnings INTERFACE)
target_compile_options(vantrel_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter
  $<$<BOOL:${VANTREL_WERROR}>:-Werror>)

if(VANTREL_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# vantrel_add_component(<target> <alias> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library with public headers in include/ of the calling folder.
function(vantrel_add_component target alias)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  add_library(${alias} ALIAS ${target})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE vantrel_warnings ${ARG_PRIVATE_LIBS})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# vantrel_add_tests(<name> SOURCES ... LIBS ... [MEDIA] [LABELS ...])
# One GoogleTest executable registered with CTest. MEDIA makes its tests wait for
# the generated test media and passes their folder as VANTREL_TEST_MEDIA_DIR.
function(vantrel_add_tests name)
  if(NOT VANTREL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "MEDIA" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main vantrel_warnings)
  target_compile_definitions(${name} PRIVATE
    VANTREL_TEST_MEDIA_DIR="${VANTREL_TEST_MEDIA_DIR}"
    VANTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(props ENVIRONMENT "NO_COLOR=1")
  if(ARG_MEDIA)
    list(APPEND props FIXTURES_REQUIRED test_media)
  endif()
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()
