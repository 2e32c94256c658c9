# The one version number is project()'s. --version, the package file names, the AppStream
# release, the changelog and the Windows resources all take it from here: C++ and resource
# scripts through the generated header of the ferrox_version target.
set(FERROX_RELEASE_DATE "2026-12-22")
# The moment every file inside the packages is dated: SOURCE_DATE_EPOCH, which the Makefile sets
# to the commit's time, so that two builds of one commit give the same bytes; else noon of the
# release's day.
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  set(FERROX_SOURCE_DATE $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND date -u -d "${FERROX_RELEASE_DATE} 12:00" +%s
    OUTPUT_VARIABLE FERROX_SOURCE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()
# Who answers for the packages: their maintainer line and the changelog's signature.
set(FERROX_MAINTAINER "The FERROX developers <ferrox@example.org>")

configure_file(${CMAKE_CURRENT_LIST_DIR}/ferrox_version.h.in
               ${PROJECT_BINARY_DIR}/generated/ferrox_version.h @ONLY)
add_library(ferrox_version INTERFACE)
target_include_directories(ferrox_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
