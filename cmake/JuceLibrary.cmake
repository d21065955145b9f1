# cvn_add_juce_library(NAME SOURCES ... MODULES ... [DEFINITIONS ...] [INCLUDE_DIR dir])
#
# A static library that compiles the named framework modules once, together with its own
# sources. Consumers see the framework's headers and settings (and INCLUDE_DIR, by default the
# calling folder) without compiling the modules again.
function(cvn_add_juce_library name)
    cmake_parse_arguments(arg "" "INCLUDE_DIR" "SOURCES;MODULES;DEFINITIONS" ${ARGN})
    if(NOT arg_INCLUDE_DIR)
        set(arg_INCLUDE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    endif()

    add_library(${name} STATIC ${arg_SOURCES})
    target_link_libraries(${name}
        PRIVATE
            ${arg_MODULES}
            juce::juce_recommended_config_flags
            juce::juce_recommended_warning_flags)
    # Debian's framework links the system image libraries, which its own target helpers add.
    if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
        target_link_libraries(${name} PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    endif()
    target_compile_definitions(${name} PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_STANDALONE_APPLICATION=1
        ${arg_DEFINITIONS})
    target_include_directories(${name} INTERFACE
        "${arg_INCLUDE_DIR}"
        $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name} INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
    set_source_files_properties(${arg_SOURCES} PROPERTIES COMPILE_OPTIONS "${CVN_JUCE_SOURCE_FLAGS}")
endfunction()
