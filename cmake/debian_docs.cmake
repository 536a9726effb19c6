# Run by cpack once the files are staged: the documents of the Debian package as Debian's own tools
# make them. usr/share/doc/plovik gets
#   copyright      LICENSE in Debian's machine-readable format (for CHANGELOG.md's 'LICENSE' too);
#   changelog.gz   CHANGELOG.md as a Debian changelog, its newest entry the package's version,
#                  signed by the package's Maintainer;
# (both made by plovik_doc_texts, tools/doc_texts.h), and the manuals and every document there
# over 4 KB are compressed with gzip -9n (no name or time stamp, so the bytes do not change from
# build to build), but for the sample log in examples/, which the program reads as it is. The
# tarball and cmake --install keep them as they are.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
file(GLOB docs LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*/share/doc/plovik")
list(LENGTH docs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "no single share/doc/plovik staged in ${CPACK_TEMPORARY_DIRECTORY}")
endif()
file(REMOVE "${docs}/LICENSE" "${docs}/CHANGELOG.md")
set(source ${CPACK_PLOVIK_SOURCE_DIR})
execute_process(COMMAND "${CPACK_PLOVIK_DOC_TEXTS}" debian-copyright ${source}/LICENSE ${docs}/copyright
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CPACK_PLOVIK_DOC_TEXTS}" debian-changelog ${source}/CHANGELOG.md
  ${docs}/changelog ${CPACK_PACKAGE_VERSION} "${CPACK_DEBIAN_PACKAGE_MAINTAINER}"
  COMMAND_ERROR_IS_FATAL ANY)

file(GLOB_RECURSE manuals "${CPACK_TEMPORARY_DIRECTORY}/*/share/man/*.[1-9]")
file(GLOB_RECURSE documents "${docs}/*")
foreach(document IN LISTS documents)
  file(SIZE "${document}" size)
  get_filename_component(name "${document}" NAME)
  if(name STREQUAL "changelog" OR (size GREATER 4096 AND NOT name MATCHES "\\.gz$" AND
     NOT name STREQUAL "copyright" AND NOT document MATCHES "/examples/"))
    list(APPEND manuals "${document}")
  endif()
endforeach()
foreach(document IN LISTS manuals)
  execute_process(COMMAND gzip -9nf "${document}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
