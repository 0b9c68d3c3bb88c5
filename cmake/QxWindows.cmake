# The Windows build: qxfilter.dll and the programs that test it under Wine, from the same sources
# of kernels/, filter/, overlay/, module/ and our base classes, compiled against the system's own
# headers (windows.h, dshow.h, dvdmedia.h, uuids.h) and linked with gdi32/user32. Our GDI stand-in,
# registry store, graph and activation are not built: Windows has its own.
add_compile_definitions(NOMINMAX _WIN32_WINNT=0x0601)
# GCC keeps the Windows x64 stack at 16 bytes and does not realign it for 32- and 64-byte vector
# spills; unaligned moves keep the AVX2 and AVX-512 kernels correct whatever the alignment.
add_compile_options(-Wa,-muse-unaligned-vector-move)

find_package(Threads REQUIRED)

add_subdirectory(platform/windows)
add_subdirectory(kernels)
add_subdirectory(filter)
add_subdirectory(overlay)
add_subdirectory(module)
if(QX_BUILD_TESTS)
    enable_testing()
    add_subdirectory(tests/windows)
endif()
