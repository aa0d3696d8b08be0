# The application's worker side, built and tested without the UI: sound of
# playback (output device, playback clock, mixer thread) and the preview
# worker's helpers. The executable links it; nothing here needs Qt.
find_package(SDL2 REQUIRED)
find_package(nlohmann_json REQUIRED)

file(GLOB workers_sources CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/src/audio/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/preview_worker/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/projection/*.cpp)
# The shell's Qt-free modules: geometry of the pure callbacks, recent list and
# autosave slots.
set(shell_modules platform timeline snap ruler timecode gizmo inspector autosave recent)
foreach(m IN LISTS shell_modules)
  file(GLOB m_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/src/${m}/*.cpp)
  list(APPEND workers_sources ${m_sources})
endforeach()
add_library(vantrel-ui-workers STATIC ${workers_sources})
add_library(vantrel::ui_workers ALIAS vantrel-ui-workers)
target_include_directories(vantrel-ui-workers PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(vantrel-ui-workers
  PUBLIC vantrel::common vantrel::models vantrel::decoder vantrel::engine
  PRIVATE vantrel_warnings SDL2::SDL2 nlohmann_json::nlohmann_json)

file(GLOB workers_tests CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/tests/audio/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/preview_worker/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/projection/*.cpp)
vantrel_add_tests(vantrel-ui-workers-tests MEDIA SOURCES ${workers_tests} LIBS vantrel::ui_workers)

set(shell_tests)
foreach(m IN LISTS shell_modules)
  file(GLOB m_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/${m}/*.cpp)
  list(APPEND shell_tests ${m_tests})
endforeach()
vantrel_add_tests(vantrel-ui-shell-tests SOURCES ${shell_tests} LIBS vantrel::ui_workers)
