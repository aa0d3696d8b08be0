# Compositor frame rate against an equivalent ffmpeg filter graph, and the text
# rasteriser's time.
if(TARGET vantrel-compositor AND TARGET vantrel-engine)
  vantrel_add_bench(compositor_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/compositor/compositor_bench.cpp
    LIBS vantrel::compositor vantrel::engine)
endif()
