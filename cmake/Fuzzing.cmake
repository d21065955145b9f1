# CVN_FUZZ: coverage for libFuzzer on all code in the tree, and the fuzz targets in tests/fuzz.
# Combines with CVN_SANITIZE, so that one clang tree holds the sanitized suites and the targets.
option(CVN_FUZZ "Build the libFuzzer targets (clang)" OFF)

if(CVN_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "CVN_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++-14")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
