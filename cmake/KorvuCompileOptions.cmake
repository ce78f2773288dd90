# Compile options for Korvu's own code.
#
# A fixed seed must give the same progression on every machine and compiler
# (a seed plus settings is a shareable progression code), so floating point
# stays strict: no fast-math, no host-specific instruction sets and no fused
# multiply-add contraction.
add_library(korvu_compile_options INTERFACE)
add_library(korvu::compile_options ALIAS korvu_compile_options)

target_compile_options(korvu_compile_options INTERFACE
    -ffp-contract=off
    -fno-fast-math
    -Wall -Wextra -Wpedantic -Wshadow -Wsign-compare -Wunreachable-code
    -Wcast-align -Wno-ignored-qualifiers -Wredundant-decls
    -Wno-maybe-uninitialized -Wno-implicit-fallthrough
    $<$<COMPILE_LANGUAGE:CXX>:-Woverloaded-virtual -Wreorder -Wzero-as-null-pointer-constant>)

option(KORVU_WARNINGS_AS_ERRORS "Treat warnings in Korvu's own code as errors" OFF)
if(KORVU_WARNINGS_AS_ERRORS)
    target_compile_options(korvu_compile_options INTERFACE -Werror)
endif()
