# Shared settings for every target of the project.

add_library(qx_warnings INTERFACE)
target_compile_options(qx_warnings INTERFACE
    -Wall -Wextra -Werror)

if(QX_SANITIZE)
    add_compile_options(-fsanitize=${QX_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${QX_SANITIZE})
endif()

# The fuzz targets link the project's libraries; those need libFuzzer's coverage instrumentation
# too, or the fuzzer sees only the harness and cannot steer into the code under test.
if(QX_BUILD_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# qx_library(NAME [STATIC|OBJECT] SOURCES ... DEPS ...): one library target per folder, with the
# repository root as include root (headers are included as "platform/com/unknown.h").
function(qx_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE qx_warnings ${ARG_PRIVATE_DEPS})
endfunction()

# qx_test(NAME SOURCES ... DEPS ...): a GoogleTest executable registered with ctest.
function(qx_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main
                                          qx_warnings)
    # Test discovery writes the properties out word by word, so a list "a;b" would become the
    # label "a" and a stray property "b" (no escaping survives it). The labels are joined into one
    # label "a,b" instead; ctest -L takes a regular expression, so -L b still selects it.
    string(REPLACE ";" "," labels "${ARG_LABELS}")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${labels}")
    # ThreadSanitizer runs only the concurrency tests, so its build needs only these executables
    # (and what they run): `cmake --build --target concurrency_tests`.
    if("concurrency" IN_LIST ARG_LABELS)
        if(NOT TARGET concurrency_tests)
            add_custom_target(concurrency_tests)
        endif()
        add_dependencies(concurrency_tests ${name})
    endif()
endfunction()
