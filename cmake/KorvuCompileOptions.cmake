# Compile options for Korvu's own code.
#
# A fixed seed must give the same progression on every machine and compiler
# (a seed plus settings is a shareable progression code), so floating point
# stays strict: no fast-math, no host-specific instruction sets and no fused
# multiply-add contraction.
add_library(korvu_compile_options INTERFACE)
add_library(korvu::compile_options ALIAS korvu_compile_options)

# KORVU_NO_FP_CONTRACTION keeps fused multiply-adds out, for Korvu's code and
# the JUCE modules alike. MSVC contracts only under /fp:contract or /fp:fast,
# which /fp:precise (its default, spelled out) leaves off.
if(KORVU_COMPILER_STYLE STREQUAL "GNU")
    set(KORVU_NO_FP_CONTRACTION -ffp-contract=off)
    target_compile_options(korvu_compile_options INTERFACE
        ${KORVU_NO_FP_CONTRACTION}
        -fno-fast-math
        -Wall -Wextra -Wpedantic -Wshadow -Wsign-compare -Wunreachable-code
        -Wcast-align -Wno-ignored-qualifiers -Wredundant-decls
        -Wno-maybe-uninitialized -Wno-implicit-fallthrough
        $<$<COMPILE_LANGUAGE:CXX>:-Woverloaded-virtual -Wreorder -Wzero-as-null-pointer-constant>)
elseif(KORVU_COMPILER_STYLE STREQUAL "MSVC")
    set(KORVU_NO_FP_CONTRACTION /fp:precise)
    target_compile_options(korvu_compile_options INTERFACE ${KORVU_NO_FP_CONTRACTION} /W4)
endif()

option(KORVU_WARNINGS_AS_ERRORS "Treat warnings in Korvu's own code as errors" OFF)
if(KORVU_WARNINGS_AS_ERRORS)
    if(KORVU_COMPILER_STYLE STREQUAL "GNU")
        target_compile_options(korvu_compile_options INTERFACE -Werror)
    elseif(KORVU_COMPILER_STYLE STREQUAL "MSVC")
        target_compile_options(korvu_compile_options INTERFACE /WX)
    endif()
endif()
