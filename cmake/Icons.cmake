# The program's icon, drawn at build time from its one vector source, resources/ferrox-icon.svg,
# by librsvg's rsvg-convert (Debian's librsvg2-bin): a PNG for each size of the icon theme, and
# the Windows icon file with the same pictures. The source holds a drawing hinted for 16 pixels,
# one hinted for 32, and a detailed one for 48 and up; a small stylesheet shows the one a size
# takes. The window layer's own 32-pixel picture (resources/program_icon.cpp) is apart from these.
#
# Sets FERROX_ICON_SIZES, FERROX_ICON_SOURCE, FERROX_ICON_PNGS (one per size, in that order) and
# FERROX_ICON_FILE (ferrox.ico), and the target ferrox_icon_file that makes them all.

find_program(FERROX_RSVG_CONVERT rsvg-convert)
if(NOT FERROX_RSVG_CONVERT)
  message(FATAL_ERROR "The icon is drawn with rsvg-convert (librsvg2-bin): scripts/install-deps")
endif()
find_program(FERROX_HOST_CXX NAMES c++ g++ REQUIRED)

set(FERROX_ICON_SIZES 16 32 48 64 128 256)
set(FERROX_ICON_SOURCE ${PROJECT_SOURCE_DIR}/resources/ferrox-icon.svg)
set(icon_dir ${PROJECT_BINARY_DIR}/icon)

set(FERROX_ICON_PNGS)
foreach(size ${FERROX_ICON_SIZES})
  if(size EQUAL 16 OR size EQUAL 32)
    set(drawing hinted-${size})
  else()
    set(drawing detailed)
  endif()
  # The stylesheet comes after the source's own, so its rules are marked to win over them.
  set(css ${icon_dir}/${drawing}.css)
  file(CONFIGURE OUTPUT ${css} CONTENT
    ".drawing { display: none !important }\n#${drawing} { display: inline !important }\n")
  set(png ${icon_dir}/ferrox-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${FERROX_RSVG_CONVERT} --stylesheet ${css} --width ${size} --height ${size}
            --output ${png} ${FERROX_ICON_SOURCE}
    DEPENDS ${FERROX_ICON_SOURCE} ${css}
    COMMENT "Drawing the icon at ${size} pixels"
    VERBATIM)
  list(APPEND FERROX_ICON_PNGS ${png})
endforeach()

# The packer is a program of the build machine, also in a build for Windows.
set(icon_tool ${icon_dir}/icon_file_host)
set(FERROX_ICON_FILE ${icon_dir}/ferrox.ico)
add_custom_command(OUTPUT ${icon_tool}
  COMMAND ${FERROX_HOST_CXX} -std=c++20 -O1 ${PROJECT_SOURCE_DIR}/resources/icon_file.cpp
          -o ${icon_tool}
  DEPENDS ${PROJECT_SOURCE_DIR}/resources/icon_file.cpp
  COMMENT "Building the icon file packer for the build machine"
  VERBATIM)
add_custom_command(OUTPUT ${FERROX_ICON_FILE}
  COMMAND ${icon_tool} ${FERROX_ICON_FILE} ${FERROX_ICON_PNGS}
  DEPENDS ${icon_tool} ${FERROX_ICON_PNGS}
  COMMENT "Packing the icon's pictures as ferrox.ico"
  VERBATIM)
add_custom_target(ferrox_icon_file ALL DEPENDS ${FERROX_ICON_PNGS} ${FERROX_ICON_FILE})
