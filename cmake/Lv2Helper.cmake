# The framework's LV2 description helper, defined here before the plug-in so the framework
# uses this target instead of its own: the same source, plus a headless display setting.
get_target_property(_cvn_module_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
add_executable(juce_lv2_helper
    "${_cvn_module_path}/juce_audio_plugin_client/LV2/juce_LV2ManifestHelper.cpp"
    "${CMAKE_SOURCE_DIR}/tools/lv2-helper/HeadlessDisplay.cpp")
add_executable(juce::juce_lv2_helper ALIAS juce_lv2_helper)
target_compile_features(juce_lv2_helper PRIVATE cxx_std_17)
set_target_properties(juce_lv2_helper PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
target_link_libraries(juce_lv2_helper PRIVATE Threads::Threads ${CMAKE_DL_LIBS})
