# Sound path: decoding and resampling, the export mix, beat estimation and
# waveform peaks, each beside a reference measured in the same run.
if(TARGET vantrel-engine AND TARGET vantrel-decoder AND TARGET vantrel-ui-workers)
  vantrel_add_bench(sound_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound/sound_bench.cpp
    LIBS vantrel::engine vantrel::decoder vantrel::ui_workers)
endif()
