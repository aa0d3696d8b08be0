# The preview worker: how scrubbing coalesces into renders, how soon a burst
# of edits on a large project is published, and single edits on a long
# timeline with many titles and shapes.
vantrel_add_bench(vantrel-preview-worker-bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/preview_worker/preview_worker_bench.cpp
  LIBS vantrel::ui_workers)
