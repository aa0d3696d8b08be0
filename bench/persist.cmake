# Project file load and save against a bare JSON parse and dump of the same text.
vantrel_add_bench(vantrel-persist-bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/persist/persist_bench.cpp
  LIBS vantrel::models)
