# The timeline panel on a large project: frame times while it scrolls and zooms.
if(TARGET vantrel-ui)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Quick QuickControls2)
  vantrel_add_bench(timeline_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/timeline/timeline_bench.cpp
    LIBS vantrel::ui vantrel-uiplugin vantrel::ui_workers Qt6::Quick Qt6::QuickControls2)
  # The timeline it measures is the one the lanes' drawing test draws.
  target_include_directories(timeline_bench PRIVATE ${PROJECT_SOURCE_DIR}/vantrel-ui/tests)
endif()

# Editing on the same timeline (and longer ones) with the program's own
# handlers: drags, trims, drops, the transform box and new project versions.
if(TARGET vantrel-ui)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
  vantrel_add_bench(timeline_edit_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/timeline/timeline_edit_bench.cpp
    LIBS vantrel::ui vantrel-uiplugin vantrel::ui_workers Qt6::Quick Qt6::QuickControls2 Qt6::Test)
  target_include_directories(timeline_edit_bench PRIVATE ${PROJECT_SOURCE_DIR}/vantrel-ui/tests)
endif()
