# Sound path: decoding and resampling, the export mix, beat estimation and
# waveform peaks, each beside a reference measured in the same run.
if(TARGET vantrel-engine AND TARGET vantrel-decoder AND TARGET vantrel-ui-workers)
  vantrel_add_bench(sound_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound/sound_bench.cpp
    LIBS vantrel::engine vantrel::decoder vantrel::ui_workers)
endif()

# Beat detection on drum tracks made at run time and music rendered from a
# soundfont, beside the detection it replaced (beats_before.cpp) and aubio's
# beat tracker (a peer measured here only, never linked into the program),
# and a click track under a speed ramp.
if(TARGET vantrel-engine AND TARGET vantrel-audio)
  pkg_check_modules(BEATS_BENCH_FFTW REQUIRED IMPORTED_TARGET fftw3f)
  pkg_check_modules(BEATS_BENCH_AUBIO REQUIRED IMPORTED_TARGET aubio)
  vantrel_add_bench(beats_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound/beats_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound/beats_before.cpp
    LIBS vantrel::engine vantrel::audio vantrel::decoder PkgConfig::BEATS_BENCH_FFTW PkgConfig::BEATS_BENCH_AUBIO)
  # The sound fixtures of the tests write the WAV file; their media folder is
  # not used here.
  target_compile_definitions(beats_bench PRIVATE VANTREL_TEST_MEDIA_DIR="")
  # Its verdict is a test: a row that falls short, or a generated corpus
  # short of its goals, fails the run. Each detection is timed once there.
  if(VANTREL_BUILD_TESTS)
    add_test(NAME beats_bench COMMAND beats_bench --once)
    set_tests_properties(beats_bench PROPERTIES LABELS "benchmark" TIMEOUT 600)
  endif()
  # Prints the weights of the detection's rule for the metrical level and the
  # phase, fitted on the training half of the generated corpus.
  vantrel_add_bench(beats_fit SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound/beats_fit.cpp
    LIBS vantrel::audio vantrel::decoder PkgConfig::BEATS_BENCH_FFTW)
  target_compile_definitions(beats_fit PRIVATE VANTREL_TEST_MEDIA_DIR="")
  # Prints every choice the rule made on generated songs past the fitted
  # rounds: each candidate grid's level, what it lies on and its
  # measurements, for finding why a song is marked at the wrong level.
  vantrel_add_bench(beats_levels SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound/beats_levels.cpp
    LIBS vantrel::audio vantrel::decoder PkgConfig::BEATS_BENCH_FFTW)
  target_compile_definitions(beats_levels PRIVATE VANTREL_TEST_MEDIA_DIR="")
endif()
