# Export and preview: the export job against the ffmpeg command on the same clip,
# and preview frame latency on a three-layer timeline.
if(TARGET vantrel-engine)
  vantrel_add_bench(export_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/export/export_bench.cpp LIBS vantrel::engine)
endif()
