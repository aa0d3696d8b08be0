# Editing engine: dispatch, recording, undo and redo on a large timeline.
if(TARGET vantrel-engine)
  vantrel_add_bench(engine_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine/engine_bench.cpp LIBS vantrel::engine)
endif()
# The preview's decoders on a long timeline: memory and frame times.
if(TARGET vantrel-engine)
  vantrel_add_bench(preview_decoders_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine/preview_decoders_bench.cpp
    LIBS vantrel::engine)
endif()
# The start of an export of a project with many media files: the look at them
# afresh against one starting from the editor's last look.
if(TARGET vantrel-engine)
  vantrel_add_bench(export_start_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine/export_start_bench.cpp
    LIBS vantrel::engine)
endif()
