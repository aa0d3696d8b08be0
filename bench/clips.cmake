# The timeline's clip rows on a 2,000-clip project: UI frame time while a clip
# is dragged, and what a snapshot after one edit changes.
if(TARGET vantrel-ui)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Quick QuickControls2)
  vantrel_add_bench(clips_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/clips/clips_bench.cpp
    LIBS vantrel::ui vantrel-uiplugin vantrel::ui_workers Qt6::Quick Qt6::QuickControls2)
endif()
