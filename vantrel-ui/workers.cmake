# The application's worker side, built and tested without the UI: one module
# per folder (src/<module>/, include/vantrel_ui/<module>/, tests/<module>/),
# such as audio, preview_worker, projection, snap, ruler, timecode, timeline.
# Every folder under src/ is a worker module except the bridge's own folders
# listed below, so a new module folder joins this library without a CMake
# edit. The executable links it; nothing here may use Qt.
find_package(SDL2 REQUIRED)
find_package(nlohmann_json REQUIRED)
# The display's loss is answered through Xlib (src/platform/display_loss_x11.cpp).
find_package(X11 REQUIRED)

# Folders under src/ (and include/vantrel_ui/, tests/) that belong to the Qt
# bridge, not to the workers; tests/journeys drives the whole built program.
set(vantrel_ui_bridge_dirs bridge globals qml journeys)

file(GLOB vantrel_ui_src_entries LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_LIST_DIR}/src
  ${CMAKE_CURRENT_LIST_DIR}/src/*)
set(vantrel_ui_worker_modules)
foreach(entry IN LISTS vantrel_ui_src_entries)
  if(IS_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/src/${entry} AND NOT entry IN_LIST vantrel_ui_bridge_dirs)
    list(APPEND vantrel_ui_worker_modules ${entry})
  endif()
endforeach()
# Header-only or test-only modules count too.
foreach(root include/vantrel_ui tests)
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_LIST_DIR}/${root}
    ${CMAKE_CURRENT_LIST_DIR}/${root}/*)
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/${root}/${entry}
       AND NOT entry IN_LIST vantrel_ui_bridge_dirs AND NOT entry IN_LIST vantrel_ui_worker_modules)
      list(APPEND vantrel_ui_worker_modules ${entry})
    endif()
  endforeach()
endforeach()
list(SORT vantrel_ui_worker_modules)
message(STATUS "vantrel-ui worker modules: ${vantrel_ui_worker_modules}")

set(workers_sources)
set(workers_tests)
foreach(module IN LISTS vantrel_ui_worker_modules)
  file(GLOB_RECURSE module_sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_LIST_DIR}/src/${module}/*.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/${module}/*.hpp
    ${CMAKE_CURRENT_LIST_DIR}/include/vantrel_ui/${module}/*.hpp)
  file(GLOB_RECURSE module_tests CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_LIST_DIR}/tests/${module}/*.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/${module}/*.hpp)
  list(APPEND workers_sources ${module_sources})
  list(APPEND workers_tests ${module_tests})
endforeach()

add_library(vantrel-ui-workers STATIC ${workers_sources})
add_library(vantrel::ui_workers ALIAS vantrel-ui-workers)
target_include_directories(vantrel-ui-workers PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(vantrel-ui-workers
  PUBLIC vantrel::common vantrel::models vantrel::decoder vantrel::audio vantrel::engine vantrel::ai
    vantrel::settings
  PRIVATE vantrel_warnings SDL2::SDL2 nlohmann_json::nlohmann_json X11::X11)

if(VANTREL_BUILD_TESTS AND workers_tests)
  find_package(rapidcheck REQUIRED)
  vantrel_add_tests(vantrel-ui-workers-tests MEDIA SOURCES ${workers_tests}
    LIBS vantrel::ui_workers rapidcheck rapidcheck_gtest)
  # A module's tests reach its own headers beside its sources (src/<module>/).
  target_include_directories(vantrel-ui-workers-tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/src)
endif()
