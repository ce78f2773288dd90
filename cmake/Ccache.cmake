# Use ccache when it is installed: rebuilds after a branch switch or a clean
# build folder then take seconds instead of minutes.
find_program(KORVU_CCACHE ccache)
if(KORVU_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER "${CMAKE_COMMAND};-E;env;CCACHE_BASEDIR=${CMAKE_SOURCE_DIR};CCACHE_NOHASHDIR=1;${KORVU_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_C_COMPILER_LAUNCHER}")
endif()
