# Read by cpack for each package it makes (CPACK_PROJECT_CONFIG_FILE): what is taken when the
# package is made rather than when the build was configured.
if(CPACK_GENERATOR STREQUAL "DEB")
  include(${CPACK_PLOVIK_SOURCE_DIR}/cmake/debian_maintainer.cmake)
  plovik_debian_maintainer("${CPACK_PLOVIK_DEB_MAINTAINER}" CPACK_DEBIAN_PACKAGE_MAINTAINER)
endif()
