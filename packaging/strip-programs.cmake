# Run by CPack once the packages' files are staged: strips the programs as Debian's own packaging
# does, the symbols and also the compiler's .comment and the .note section.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
list(FILTER staged INCLUDE REGEX "/usr/bin/[^/]+$")
foreach(program IN LISTS staged)
  execute_process(
    COMMAND ${CPACK_FERROX_STRIP} --remove-section=.comment --remove-section=.note ${program}
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
