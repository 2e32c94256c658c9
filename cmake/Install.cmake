# Installs as a native Linux program (GNUInstallDirs; `make install` honours DESTDIR and
# PREFIX). Each file belongs to one of two components, which are the two Debian packages:
# "console" (ferrox-console, no toolkit) and "desktop" (ferrox with its desktop integration).
if(NOT (UNIX AND NOT APPLE))
  return()
endif()

include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

add_subdirectory(packaging)

set(FERROX_DOCS ${PROJECT_SOURCE_DIR}/packaging/copyright ${FERROX_CHANGELOG})
set(FERROX_MAN1 ${CMAKE_INSTALL_MANDIR}/man1)

install(TARGETS ferrox-console RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT console)
install(FILES ${FERROX_CONSOLE_MAN} DESTINATION ${FERROX_MAN1} COMPONENT console)
install(FILES ${FERROX_DOCS} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/ferrox-console
        COMPONENT console)

if(FERROX_DESKTOP)
  install(TARGETS ferrox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT desktop)
  install(FILES ${FERROX_DESKTOP_MAN} DESTINATION ${FERROX_MAN1} COMPONENT desktop)
  install(FILES ${FERROX_DOCS} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/ferrox
          COMPONENT desktop)
  install(FILES packaging/ferrox.desktop
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications COMPONENT desktop)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/org.ferrox.ferrox.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo COMPONENT desktop)
  # The shared MIME database knows no type for IIF files, so the package brings one.
  install(FILES packaging/ferrox-mime.xml RENAME ferrox.xml
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/mime/packages COMPONENT desktop)
  install(DIRECTORY ${FERROX_ICON_THEME} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons
          COMPONENT desktop)
endif()

if(FERROX_TESTS)
  # Installs the whole build into a scratch DESTDIR and checks what arrives there.
  add_test(NAME installed_tree
    COMMAND ${PROJECT_SOURCE_DIR}/packaging/check-installed-tree ${PROJECT_BINARY_DIR}
            ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION} $<BOOL:${FERROX_DESKTOP}>)
  if(FERROX_DESKTOP)
    # The icon's pictures as the theme installs them, and the Windows icon file beside them.
    string(JOIN "," sizes ${FERROX_ICON_SIZES})
    target_compile_definitions(desktop_icon_files_test PRIVATE
      FERROX_ICON_THEME="${FERROX_ICON_THEME}" FERROX_ICON_FILE="${FERROX_ICON_FILE}"
      FERROX_ICON_SIZES=${sizes})
    add_dependencies(desktop_icon_files_test ferrox_install_files ferrox_icon_file)
    # Its picture for the README.
    target_compile_definitions(desktop_screenshot_test PRIVATE
      FERROX_ICON_THEME="${FERROX_ICON_THEME}")
    add_dependencies(desktop_screenshot_test ferrox_install_files)
  endif()
endif()
