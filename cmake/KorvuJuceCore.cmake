# korvu_juce_core: JUCE's modules without any window, device or plug-in code
# (core, events, data structures, audio basics and formats, dsp), for the
# programs that run headless: the engine's test suites and tools that make
# and render music without a display. Web requests are left out (no libcurl):
# a headless program makes none. Like korvu_juce_hosting, it is a JUCE build
# of its own: a target links this library or korvu_juce, never both.
#
# korvu_juce_headers: what code compiled against these modules needs, without
# the library, so that the engine compiles once and each program picks its
# JUCE build when it links. The modules' headers are the same in both builds.
include_guard(GLOBAL)

find_package(ZLIB REQUIRED)

add_library(korvu_juce_core STATIC)
add_library(korvu::juce_core ALIAS korvu_juce_core)

target_link_libraries(korvu_juce_core
    PRIVATE
        juce::juce_dsp
        juce::juce_data_structures
        ZLIB::ZLIB
    PUBLIC
        juce::juce_recommended_config_flags)

target_compile_options(korvu_juce_core PUBLIC ${KORVU_NO_FP_CONTRACTION})

target_compile_definitions(korvu_juce_core
    PUBLIC
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    INTERFACE
        $<TARGET_PROPERTY:korvu_juce_core,COMPILE_DEFINITIONS>)

target_include_directories(korvu_juce_core
    INTERFACE
        $<TARGET_PROPERTY:korvu_juce_core,INCLUDE_DIRECTORIES>)

set_target_properties(korvu_juce_core PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

add_library(korvu_juce_headers INTERFACE)
add_library(korvu::juce_headers ALIAS korvu_juce_headers)
# The web switch only changes what JUCE's own sources compile, and the two
# builds set it differently: the headers' users are left out of it.
target_compile_definitions(korvu_juce_headers INTERFACE
    $<FILTER:$<TARGET_PROPERTY:korvu_juce_core,COMPILE_DEFINITIONS>,EXCLUDE,^JUCE_USE_CURL=>)
target_include_directories(korvu_juce_headers INTERFACE $<TARGET_PROPERTY:korvu_juce_core,INCLUDE_DIRECTORIES>)
target_compile_options(korvu_juce_headers INTERFACE ${KORVU_NO_FP_CONTRACTION})
