# The plug-in itself: VST3, LV2 and the standalone app, a thin wrapper over
# korvu_plugin_code.
set(KORVU_LV2_URI "https://oskel.audio/plugins/korvu")

juce_add_plugin(Korvu
    COMPANY_NAME "Oskel"
    COMPANY_WEBSITE "https://oskel.audio"
    # An IRI, as the LV2 data's foaf:mbox needs and as VST3 factories commonly give it.
    COMPANY_EMAIL "mailto:support@oskel.audio"
    PRODUCT_NAME "Korvu"
    VERSION ${PROJECT_VERSION}
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT TRUE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    PLUGIN_MANUFACTURER_CODE Oskl
    PLUGIN_CODE Krvu
    FORMATS VST3 LV2 Standalone
    # Hosts cannot load an LV2 whose URI is relative.
    LV2URI "${KORVU_LV2_URI}"
    COPY_PLUGIN_AFTER_BUILD FALSE)

target_compile_definitions(Korvu PUBLIC JucePlugin_LV2URI="${KORVU_LV2_URI}")

# The wrapper needs one source of its own; the processor lives in korvu_plugin_code.
target_sources(Korvu PRIVATE "${CMAKE_SOURCE_DIR}/source/processor/PluginEntry.cpp")
target_link_libraries(Korvu PRIVATE korvu::plugin_code)

# The standalone app is Korvu's own application class around the framework's
# plug-in window.
target_compile_definitions(Korvu PUBLIC JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
target_sources(Korvu_Standalone PRIVATE "${CMAKE_SOURCE_DIR}/source/app/StandaloneApp.cpp")
