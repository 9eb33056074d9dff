# Version constants of the program and the system libraries the sys layer needs.
target_compile_definitions(platform PRIVATE
  VANTOREL_PRODUCT="${VANTOREL_PRODUCT_NAME}"
  VANTOREL_FILE_VERSION="${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0"
  VANTOREL_INTERNAL_NAME="vantorel")
target_link_libraries(platform PUBLIC ${CMAKE_DL_LIBS})
