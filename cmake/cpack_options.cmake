# Read by cpack for each package it makes (CPACK_PROJECT_CONFIG_FILE): what is taken when the
# package is made rather than when the build was configured. The Debian package's Maintainer is
# what DEBFULLNAME and DEBEMAIL give, or the fallback (tools/doc_texts.h).
if(CPACK_GENERATOR STREQUAL "DEB")
  execute_process(COMMAND "${CPACK_PLOVIK_DOC_TEXTS}" debian-maintainer "${CPACK_PLOVIK_DEB_MAINTAINER}"
    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_MAINTAINER OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
endif()
