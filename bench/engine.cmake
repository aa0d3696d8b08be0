# Editing engine: dispatch, recording, undo and redo on a large timeline.
if(TARGET vantrel-engine)
  vantrel_add_bench(engine_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine/engine_bench.cpp LIBS vantrel::engine)
endif()
