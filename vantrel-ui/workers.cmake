# The application's worker side, built and tested without the UI: sound of
# playback (output device, playback clock, mixer thread), the preview worker
# that owns the engine, the strip and thumbnail workers and their file helpers.
# The executable links it; nothing here needs Qt.
find_package(SDL2 REQUIRED)
find_package(nlohmann_json REQUIRED)

set(workers_modules audio autosave preview_worker projection recent strips thumbnails)
set(workers_sources)
set(workers_tests)
foreach(module IN LISTS workers_modules)
  file(GLOB module_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/src/${module}/*.cpp)
  file(GLOB module_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/${module}/*.cpp)
  list(APPEND workers_sources ${module_sources})
  list(APPEND workers_tests ${module_tests})
endforeach()
add_library(vantrel-ui-workers STATIC ${workers_sources})
add_library(vantrel::ui_workers ALIAS vantrel-ui-workers)
target_include_directories(vantrel-ui-workers PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(vantrel-ui-workers
  PUBLIC vantrel::common vantrel::models vantrel::decoder vantrel::engine vantrel::ai
  PRIVATE vantrel_warnings SDL2::SDL2 nlohmann_json::nlohmann_json)

vantrel_add_tests(vantrel-ui-workers-tests MEDIA SOURCES ${workers_tests} LIBS vantrel::ui_workers)
