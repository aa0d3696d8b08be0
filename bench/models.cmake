# The project model on a large timeline: lookups, placement queries and edits.
vantrel_add_bench(models-bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/models/timeline_bench.cpp LIBS vantrel::models)
