# Which command-line style the compiler takes, for the options Korvu sets:
# KORVU_COMPILER_STYLE is GNU (GCC, Clang), MSVC (cl, and clang-cl, which
# CMake reports as Clang but which takes cl's options) or OTHER.
if(MSVC)
    set(KORVU_COMPILER_STYLE MSVC)
elseif(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    set(KORVU_COMPILER_STYLE GNU)
else()
    set(KORVU_COMPILER_STYLE OTHER)
    message(WARNING "Unknown compiler ${CMAKE_CXX_COMPILER_ID}: Korvu's warning and floating-point options are not set; "
                    "check that it neither contracts nor reorders floating-point arithmetic, or seeds give other progressions.")
endif()
