# libFuzzer target over the project reader. Only with clang, only on request:
#   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
#         -DVANTREL_BUILD_FUZZ=ON -DVANTREL_BUILD_TESTS=OFF
#   cmake --build build-fuzz --target vantrel-models-fuzz
#   build-fuzz/vantrel-models/vantrel-models-fuzz vantrel-models/fuzz/corpus -max_total_time=300
option(VANTREL_BUILD_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(VANTREL_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(WARNING "VANTREL_BUILD_FUZZ needs clang as the compiler; the fuzz target is skipped")
  else()
    set(fuzz_flags -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -g)
    target_compile_options(vantrel-models PRIVATE ${fuzz_flags})
    target_link_options(vantrel-models INTERFACE -fsanitize=address,undefined)
    add_executable(vantrel-models-fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/project_reader_fuzz.cpp)
    target_compile_options(vantrel-models-fuzz PRIVATE -fsanitize=fuzzer,address,undefined -g)
    target_link_options(vantrel-models-fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(vantrel-models-fuzz PRIVATE vantrel::models)
  endif()
endif()
