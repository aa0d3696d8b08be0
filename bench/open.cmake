# Opening a large project in the running program: the longest stretch the UI
# thread is held, and how long until the project shows.
vantrel_add_bench(vantrel-open-bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/open/open_bench.cpp
  LIBS vantrel::ui vantrel-uiplugin Qt6::QuickControls2)
