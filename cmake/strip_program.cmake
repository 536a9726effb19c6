# Run by cpack once the files are staged: the packaged program, already stripped of its symbols
# (CPACK_STRIP_FILES), loses the .comment and .note sections too, as Debian's dh_strip does: the
# compilers' version strings, which nothing reads. The other notes (.note.gnu.build-id,
# .note.gnu.property with the control-flow protection marks, .note.ABI-tag) are sections of other
# names and stay.
file(GLOB programs "${CPACK_TEMPORARY_DIRECTORY}/*/bin/plovik" "${CPACK_TEMPORARY_DIRECTORY}/bin/plovik")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_PLOVIK_STRIP}" --remove-section=.comment --remove-section=.note
                          "${program}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
