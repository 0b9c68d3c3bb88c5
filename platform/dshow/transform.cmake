# The transform-filter base classes: CTransformFilter and its two pins.
target_sources(qx_platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/transform_filter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/transform_input_pin.cpp
    ${CMAKE_CURRENT_LIST_DIR}/transform_output_pin.cpp)
