# Preview panel: what showing one 1920x1080 frame costs the UI thread.
if(TARGET vantrel-ui)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Qml Quick)
  vantrel_add_bench(frame_present_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/preview/frame_present_bench.cpp
    LIBS vantrel::ui Qt6::Quick)
endif()

# A preview frame shown in a small box: drawn at the box's size against drawn
# at the preview's size and averaged down.
if(TARGET vantrel-compositor)
  vantrel_add_bench(small_box_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/preview/small_box_bench.cpp
    LIBS vantrel::compositor)
endif()
