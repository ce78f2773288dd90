# Korvu's version lives in two files at the project root: VERSION
# (major.minor.patch) and BUILD_NUMBER. Everything else reads them from here:
# project() and the plug-in metadata (VST3, LV2), and the generated
# KorvuVersion.h that the update checker, the gear menu and the standalone
# app include. The update checker compares both numbers with the release
# server's, so a release changes these two files and nothing else.
#
# Included before project(), so it only reads files and sets variables.

set(korvu_version_file "${CMAKE_CURRENT_LIST_DIR}/../VERSION")
set(korvu_build_number_file "${CMAKE_CURRENT_LIST_DIR}/../BUILD_NUMBER")

file(STRINGS "${korvu_version_file}" KORVU_VERSION LIMIT_COUNT 1)
file(STRINGS "${korvu_build_number_file}" KORVU_BUILD_NUMBER LIMIT_COUNT 1)
string(STRIP "${KORVU_VERSION}" KORVU_VERSION)
string(STRIP "${KORVU_BUILD_NUMBER}" KORVU_BUILD_NUMBER)

if(NOT KORVU_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
    message(FATAL_ERROR "VERSION must hold major.minor.patch, found '${KORVU_VERSION}'")
endif()
if(NOT KORVU_BUILD_NUMBER MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "BUILD_NUMBER must hold a positive whole number, found '${KORVU_BUILD_NUMBER}'")
endif()

# Editing either file reconfigures the build.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${korvu_version_file}" "${korvu_build_number_file}")
