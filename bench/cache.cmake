# Frame cache: what reading one cached preview frame back costs, with its check.
vantrel_add_bench(frame_cache_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/cache/frame_cache_bench.cpp
  LIBS vantrel::cache)
