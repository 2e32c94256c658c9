# The one version number is project()'s. --version, the package file names, the AppStream
# release, the changelog and the Windows resources all take it from here: C++ and resource
# scripts through the generated header of the ferrox_version target.
set(FERROX_RELEASE_DATE "2026-12-22")
# Who answers for the packages: their maintainer line and the changelog's signature.
set(FERROX_MAINTAINER "The FERROX developers <ferrox@example.org>")

configure_file(${CMAKE_CURRENT_LIST_DIR}/ferrox_version.h.in
               ${PROJECT_BINARY_DIR}/generated/ferrox_version.h @ONLY)
add_library(ferrox_version INTERFACE)
target_include_directories(ferrox_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
