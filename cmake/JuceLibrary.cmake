# cvn_add_juce_library(NAME [SOURCES ...] MODULES ... [DEFINITIONS ...] [INCLUDE_DIR dir]
#                      [ON_TOP_OF target])
#
# A static library that compiles the named framework modules once, together with its own
# sources. Consumers see the framework's headers and settings (and INCLUDE_DIR, by default the
# calling folder) without compiling the modules again.
#
# With ON_TOP_OF, the target (an interface library) already brings the framework's other
# modules, compiled with its settings: only the named modules are compiled, with those same
# settings, so that no module ends up in a program twice.
function(cvn_add_juce_library name)
    cmake_parse_arguments(arg "" "INCLUDE_DIR;ON_TOP_OF" "SOURCES;MODULES;DEFINITIONS" ${ARGN})
    if(NOT arg_INCLUDE_DIR)
        set(arg_INCLUDE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    endif()

    if(arg_ON_TOP_OF)
        set(module_sources "")
        set(module_flags "")
        foreach(module IN LISTS arg_MODULES)
            string(REGEX REPLACE "^juce::" "" module "${module}")
            list(APPEND module_sources "${JUCE_MODULES_DIR}/${module}/${module}.cpp")
            list(APPEND module_flags "JUCE_MODULE_AVAILABLE_${module}=1")
        endforeach()
        add_library(${name} STATIC ${module_sources} ${arg_SOURCES})
        target_link_libraries(${name} PUBLIC ${arg_ON_TOP_OF})
        target_compile_definitions(${name} PUBLIC ${module_flags} ${arg_DEFINITIONS})
        target_include_directories(${name} INTERFACE "${arg_INCLUDE_DIR}")
        set_source_files_properties(${arg_SOURCES} PROPERTIES COMPILE_OPTIONS "${CVN_JUCE_SOURCE_FLAGS}")
        return()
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
