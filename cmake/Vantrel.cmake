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
  # A test that hangs fails on its own after five minutes, named, instead of
  # holding the whole run until the CI gives up on it; ctest also ends what the
  # test started (a virtual display, the program).
  math(EXPR timeout "300 * ${VANTREL_TIMEOUT_SCALE}")
  set(props ENVIRONMENT "NO_COLOR=1" TIMEOUT ${timeout})
  if(ARG_MEDIA)
    list(APPEND props FIXTURES_REQUIRED test_media)
  endif()
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES ${props})
endfunction()

# Nothing drops out of the build silently. vantrel_check_owned_sources(), called
# once every target exists, fails the configuration when a .c or .cpp under a
# component folder, or a .hpp or .qml under vantrel-ui, is a source of no target.
# Tests, benchmarks and fuzz targets count only when they are built. Files a
# target reads without listing them (the markup of a QML module) are declared
# with: set_property(GLOBAL APPEND PROPERTY vantrel_owned_files <absolute paths>)
function(vantrel_collect_target_sources dir out)
  set(files)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(t_sources ${t} SOURCES)
    get_target_property(t_dir ${t} SOURCE_DIR)
    if(NOT t_sources)
      continue()
    endif()
    foreach(s IN LISTS t_sources)
      if(s MATCHES "^\\$<")
        continue()
      endif()
      get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${t_dir})
      list(APPEND files ${abs})
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    vantrel_collect_target_sources(${sub} sub_files)
    list(APPEND files ${sub_files})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(vantrel_check_owned_sources)
  vantrel_collect_target_sources(${PROJECT_SOURCE_DIR} owned)
  get_property(declared GLOBAL PROPERTY vantrel_owned_files)
  list(APPEND owned ${declared})
  file(GLOB components LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/vantrel-*)
  set(tree)
  foreach(c IN LISTS components)
    if(IS_DIRECTORY ${c})
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${c}/*.c ${c}/*.cpp)
      list(APPEND tree ${found})
    endif()
  endforeach()
  file(GLOB_RECURSE ui_found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/vantrel-ui/*.hpp ${PROJECT_SOURCE_DIR}/vantrel-ui/*.qml)
  list(APPEND tree ${ui_found})
  if(VANTREL_BUILD_BENCH)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*.cpp)
    list(APPEND tree ${found})
  endif()
  if(NOT VANTREL_BUILD_TESTS)
    list(FILTER tree EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/vantrel-[^/]+/tests/")
  endif()
  if(NOT TARGET vantrel-models-fuzz)
    list(FILTER tree EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/vantrel-[^/]+/fuzz/")
  endif()
  set(orphans)
  foreach(f IN LISTS tree)
    if(NOT f IN_LIST owned)
      list(APPEND orphans ${f})
    endif()
  endforeach()
  if(orphans)
    list(JOIN orphans "\n  " orphan_text)
    message(FATAL_ERROR "Files that no target builds (add them to a target, or move them where a glob "
      "finds them):\n  ${orphan_text}")
  endif()
endfunction()
