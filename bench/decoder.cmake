# Video decoding and the frame cache: sequential decoding against the ffmpeg
# command, exact-frame random access against one group of pictures, cache reads
# against decoding, and probing a one-hour file. Poster thumbnails: wall,
# processor time and peak memory of one, one thread first against frame
# threads from the start.
if(TARGET vantrel-decoder AND TARGET vantrel-cache AND TARGET vantrel-engine)
  vantrel_add_bench(decoder_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/decoder/decoder_bench.cpp
    LIBS vantrel::decoder vantrel::cache vantrel::engine)
endif()
if(TARGET vantrel-decoder)
  vantrel_add_bench(thumbnail_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/decoder/thumbnail_bench.cpp
    LIBS vantrel::decoder)
endif()
