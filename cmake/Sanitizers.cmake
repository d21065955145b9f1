# CVN_SANITIZE: a checking build under clang's sanitizers, e.g. "address,undefined" or "thread".
# Every target of the tree is instrumented, the framework's modules compiled into our targets
# included: ASan and TSan miss or misreport memory and threads touched by uninstrumented code.
# Undefined behaviour stops the program, so a test cannot pass over a report.
set(CVN_SANITIZE "" CACHE STRING "Sanitizers to build with (clang): address,undefined or thread")

if(CVN_SANITIZE)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "CVN_SANITIZE needs clang: configure with -DCMAKE_CXX_COMPILER=clang++-14")
    endif()
    # Link-time optimisation would only slow these builds down.
    set(CVN_MODULE_LTO OFF CACHE BOOL "" FORCE)

    add_compile_options(
        -fsanitize=${CVN_SANITIZE}
        -fno-sanitize-recover=all
        -fno-omit-frame-pointer
        # file and line in reports, at little cost in build time
        -gline-tables-only)
    add_link_options(-fsanitize=${CVN_SANITIZE})
endif()
