# Edits on a 2,000-clip timeline in the running program: how soon each edit's
# new version is drawn, with its CPU time, beside the frames of the moves.
if(TARGET vantrel-ui)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Quick QuickControls2 Test)
  vantrel_add_bench(vantrel-version-bench
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/versions/version_bench.cpp
    LIBS vantrel::ui vantrel-uiplugin Qt6::QuickControls2 Qt6::Test)
endif()
