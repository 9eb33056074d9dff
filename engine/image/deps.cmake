# Pictures are decoded with libpng and libjpeg(-turbo).
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
target_link_libraries(engine PUBLIC PNG::PNG JPEG::JPEG)
