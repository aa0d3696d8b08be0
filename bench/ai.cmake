# The assistant on a large project: checking and applying a full edit plan in
# the sandbox, and the project view the model reads.
if(TARGET vantrel-ai)
  vantrel_add_bench(ai-bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ai/agent_bench.cpp LIBS vantrel::ai)
endif()
