# Locates JUCE 8: an explicit tree (CVN_JUCE_DIR, or the JUCE_DIR environment variable), a
# system install, or the tree that scripts/setup unpacks into deps/. The cache variable has a
# name of its own: find_package(JUCE) fills JUCE_DIR with the package's config folder, which a
# later configure must not mistake for a source tree.
set(CVN_JUCE_DIR "$ENV{JUCE_DIR}" CACHE PATH "A JUCE 8 source tree (optional)")

set(_cvn_juce_tree "${CMAKE_SOURCE_DIR}/deps/juce-8.0.6")

if(CVN_JUCE_DIR)
    add_subdirectory("${CVN_JUCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)
else()
    find_package(JUCE 8 CONFIG QUIET)
    if(NOT JUCE_FOUND)
        if(NOT EXISTS "${_cvn_juce_tree}/CMakeLists.txt")
            message(FATAL_ERROR "JUCE 8 not found: run scripts/setup, or set JUCE_DIR to a JUCE 8 tree")
        endif()
        add_subdirectory("${_cvn_juce_tree}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)
    endif()
endif()
