# The interface script library: compiled at build time from its source in
# data/ and carried in the program as a chunk (run as "gScreenInit").
set(screeninit_chunk ${CMAKE_BINARY_DIR}/generated/script/screeninit.luac)
set(screeninit_cpp ${CMAKE_BINARY_DIR}/generated/script/ScreenInitChunk.cpp)
add_custom_command(OUTPUT ${screeninit_chunk}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/script
  COMMAND chunkc -o ${screeninit_chunk} screeninit.lua
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/data/scripts
  DEPENDS chunkc ${CMAKE_SOURCE_DIR}/data/scripts/screeninit.lua
  COMMENT "Interface script library: screeninit.luac" VERBATIM)
add_custom_command(OUTPUT ${screeninit_cpp}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${screeninit_chunk} -DOUTPUT=${screeninit_cpp} -DSYMBOL=kScreenInitChunk
          -P ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake
  DEPENDS ${screeninit_chunk} ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake VERBATIM)
target_sources(${name} PRIVATE ${screeninit_cpp})
