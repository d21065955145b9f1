# Warnings are errors for the project's own code; the framework's sources keep their own settings.
# The sanitizer trees (clang, another warning set) check behaviour: there they stay warnings.
if(CVN_SANITIZE)
    set(cvn_werror -Wno-error)
else()
    set(cvn_werror -Werror)
endif()

add_library(cvn_warnings INTERFACE)
target_compile_options(cvn_warnings INTERFACE
    -Wall -Wextra -Wpedantic ${cvn_werror}
    -Wshadow -Wconversion -Wsign-conversion -Wcast-align
    -Wnon-virtual-dtor -Woverloaded-virtual -Wzero-as-null-pointer-constant)

# For sources compiled inside a framework target: applied per file so that the
# framework's own module sources in the same target are not affected.
# Exact float comparisons are deliberate in this code base (snaps, unchanged targets),
# so the framework's -Wfloat-equal is lifted for our files.
set(CVN_JUCE_SOURCE_FLAGS ${cvn_werror} -Wconversion -Wno-float-equal)
