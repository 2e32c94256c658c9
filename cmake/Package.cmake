# `make package`: CPack makes one Debian package per install component,
# ferrox_<version>_<arch>.deb (the desktop program) and ferrox-console_<version>_<arch>.deb (the
# terminal program, without the toolkit, for a machine with no desktop). Their library
# dependencies come from the binaries (dpkg-shlibdeps).
if(NOT (UNIX AND NOT APPLE))
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ferrox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${FERROX_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_FERROX_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/strip-programs.cmake)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL console)
if(FERROX_DESKTOP)
  list(APPEND CPACK_COMPONENTS_ALL desktop)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${FERROX_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(ferrox_about [[
It links the Kronwell time-and-billing program with the QuickBooks
accounting program in the directory of a chart of accounts. It reads the
chart-of-accounts export (an IIF file) and writes it as GLCOAT.DAT for the
billing program, then turns the billing program's transfer file GLXFER.DAT
into GLXFER.IIF for import in QuickBooks, checks every account against the
chart, and marks the transfer as consumed so that it is never imported
twice. Nothing is ever half-written, and one run at a time works in a
directory.]])

set(CPACK_DEBIAN_CONSOLE_PACKAGE_NAME ferrox-console)
set(CPACK_DEBIAN_CONSOLE_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_CONSOLE_DESCRIPTION
"link billing data with QuickBooks in a terminal
${ferrox_about}

This package holds the terminal program ferrox-console, which asks
nothing and needs no desktop.")

set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME ferrox)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_SECTION x11)
# The toolkit's platform plugins, which open its windows, are only a recommendation of its
# libraries.
set(CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS qt6-qpa-plugins)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_SUGGESTS ferrox-console)
set(CPACK_COMPONENT_DESKTOP_DESCRIPTION
"link billing data with QuickBooks on the desktop
${ferrox_about}

This package holds the desktop program ferrox, whose window is ORB -
QuickBooks Link, with its menu entry, which opens IIF files, and its icon.")

include(CPack)
