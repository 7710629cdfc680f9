# Run by cpack on the staged files before it packs them: strips the program as Debian's dh_strip
# does, of its symbols and also of the compilers' .comment and .note sections.
execute_process(COMMAND ${CPACK_HARBELIN_STRIP} --remove-section=.comment --remove-section=.note
  ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_HARBELIN_PROGRAM}
  COMMAND_ERROR_IS_FATAL ANY)
