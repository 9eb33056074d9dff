# The built-in default font: our converter makes it from Debian's DejaVu Sans
# Condensed (fonts-dejavu-extra; narrower than DejaVu Sans, with the same
# characters), and its bytes are compiled into the engine.
set(VANTOREL_FONT_DIR /usr/share/fonts/truetype/dejavu CACHE PATH "Folder of the DejaVu outline fonts")
set(VANTOREL_SERIF_FONT_DIR /usr/share/fonts/opentype/ebgaramond CACHE PATH "Folder of the EB Garamond outline fonts")
set(default_font_ttf ${VANTOREL_FONT_DIR}/DejaVuSansCondensed.ttf)
set(default_font_mvec ${CMAKE_BINARY_DIR}/generated/fonts/default.mvec)
set(default_font_cpp ${CMAKE_BINARY_DIR}/generated/fonts/DefaultFont.cpp)
add_custom_command(OUTPUT ${default_font_mvec}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/fonts
  COMMAND mvcfont_convert ${default_font_ttf} ${default_font_mvec}
  DEPENDS mvcfont_convert ${default_font_ttf}
  COMMENT "Built-in default font: default.mvec" VERBATIM)
add_custom_command(OUTPUT ${default_font_cpp}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${default_font_mvec} -DOUTPUT=${default_font_cpp} -DSYMBOL=kDefaultFontMvec
          -P ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake
  DEPENDS ${default_font_mvec} ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake VERBATIM)
target_sources(ui PRIVATE ${default_font_cpp})
