# The built-in arrow pointer: imagegen draws it from its recipe in data/, and
# its PNG bytes are compiled into the engine.
set(cursor_recipe ${CMAKE_SOURCE_DIR}/data/base/cursor/arrow.txt)
set(cursor_png ${CMAKE_BINARY_DIR}/generated/cursor/arrow.png)
set(cursor_cpp ${CMAKE_BINARY_DIR}/generated/cursor/SystemCursorImage.cpp)
add_custom_command(OUTPUT ${cursor_png}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/cursor
  COMMAND imagegen ${cursor_recipe} ${cursor_png}
  DEPENDS imagegen ${cursor_recipe}
  COMMENT "Built-in pointer: arrow.png" VERBATIM)
add_custom_command(OUTPUT ${cursor_cpp}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${cursor_png} -DOUTPUT=${cursor_cpp} -DSYMBOL=kSystemCursorPng
          -P ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake
  DEPENDS ${cursor_png} ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake VERBATIM)
target_sources(engine PRIVATE ${cursor_cpp})
