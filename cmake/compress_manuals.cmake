# Run by cpack once the files are staged: in the Debian package the manuals are compressed as
# Debian compresses them (gzip -9n: best, and no name or time stamp, so the bytes do not change
# from build to build). cmake --install and the tarball keep them plain.
if(CPACK_GENERATOR STREQUAL "DEB")
  file(GLOB_RECURSE manuals "${CPACK_TEMPORARY_DIRECTORY}/*/share/man/*.[1-9]")
  foreach(manual IN LISTS manuals)
    execute_process(COMMAND gzip -9nf "${manual}" COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()
