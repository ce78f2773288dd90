# korvu_juce_hosting: the JUCE modules compiled with VST3 and LV2 hosting, for
# tests that load Korvu's built bundles in-process. It is apart from
# korvu_juce on purpose: the plug-in links korvu_juce and must never host.
# Only juce_audio_processors and the modules it depends on are compiled, to
# keep this second JUCE build short. A target links either this library or
# korvu_juce, never both: they define the same symbols.
include_guard(GLOBAL)

add_library(korvu_juce_hosting STATIC)
add_library(korvu::juce_hosting ALIAS korvu_juce_hosting)

target_link_libraries(korvu_juce_hosting
    PRIVATE
        juce::juce_audio_processors
    PUBLIC
        juce::juce_recommended_config_flags)

# Debian's juce_graphics uses the system's image and compression libraries
# without declaring them.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
target_link_libraries(korvu_juce_hosting PRIVATE PNG::PNG JPEG::JPEG ZLIB::ZLIB)

target_compile_definitions(korvu_juce_hosting
    PUBLIC
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    INTERFACE
        $<TARGET_PROPERTY:korvu_juce_hosting,COMPILE_DEFINITIONS>)

target_include_directories(korvu_juce_hosting
    INTERFACE
        $<TARGET_PROPERTY:korvu_juce_hosting,INCLUDE_DIRECTORIES>)

set_target_properties(korvu_juce_hosting PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
