# Warnings are errors for the project's own code; the framework's sources keep their own settings.
add_library(cvn_warnings INTERFACE)
target_compile_options(cvn_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Werror
    -Wshadow -Wconversion -Wsign-conversion -Wcast-align
    -Wnon-virtual-dtor -Woverloaded-virtual -Wzero-as-null-pointer-constant)

# For sources compiled inside a framework target: applied per file so that the
# framework's own module sources in the same target are not affected.
# Exact float comparisons are deliberate in this code base (snaps, unchanged targets),
# so the framework's -Wfloat-equal is lifted for our files.
set(CVN_JUCE_SOURCE_FLAGS -Werror -Wconversion -Wno-float-equal)

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # The editor's typed reference to its processor keeps the framework's name for it.
    list(APPEND CVN_JUCE_SOURCE_FLAGS -Wno-shadow-field)
endif()
