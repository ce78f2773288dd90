# The JUCE modules are compiled once into one static library that every
# target links: the engine library, the plug-in, the tests, the command-line
# tool and the benchmarks. Compiling them per target would multiply the
# build time.
add_library(korvu_juce STATIC)
add_library(korvu::juce ALIAS korvu_juce)

target_link_libraries(korvu_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags)

# Set in KorvuCompileOptions.cmake; empty for a compiler it does not know.
target_compile_options(korvu_juce PUBLIC ${KORVU_NO_FP_CONTRACTION})

# Debian's juce_graphics uses the system's image and compression libraries
# without declaring them.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
target_link_libraries(korvu_juce PRIVATE PNG::PNG JPEG::JPEG ZLIB::ZLIB juce::pkgconfig_JUCE_CURL_LINUX_DEPS)

target_compile_definitions(korvu_juce
    PUBLIC
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_WEB_BROWSER=0
        # HTTPS for the update service goes through the system's libcurl.
        JUCE_USE_CURL=1
        # Korvu reads no audio files; Debian's audio-format module would
        # otherwise need the system Ogg/Vorbis/FLAC libraries.
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    INTERFACE
        $<TARGET_PROPERTY:korvu_juce,COMPILE_DEFINITIONS>)

target_include_directories(korvu_juce
    INTERFACE
        $<TARGET_PROPERTY:korvu_juce,INCLUDE_DIRECTORIES>)

set_target_properties(korvu_juce PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# The standalone app offers JACK beside ALSA. JUCE's JACK device loads libjack
# when the app runs (the app still starts without it) but compiles against
# <jack/jack.h> (Debian: libjack-jackd2-dev). The switch only changes what
# juce_audio_devices.cpp compiles, so it is set on that file alone; its JACK
# client is called "Korvu", not JUCE's default "JUCEJack".
set_source_files_properties("${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp"
    TARGET_DIRECTORY korvu_juce
    PROPERTIES COMPILE_DEFINITIONS "JUCE_JACK=1;JUCE_JACK_CLIENT_NAME=\"Korvu\"")
