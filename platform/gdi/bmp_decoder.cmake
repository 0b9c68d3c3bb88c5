# The BMP decoder: a pure bytes -> image function with no platform dependency, linked by the GDI
# stand-in's LoadImageA and fuzzed on its own.
add_library(qx_bmp_decoder STATIC ${CMAKE_CURRENT_LIST_DIR}/bmp_decoder.cpp)
target_include_directories(qx_bmp_decoder PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(qx_bmp_decoder PRIVATE qx_warnings)
