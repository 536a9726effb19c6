# Run by cpack once the files are staged, for the Debian package of a build for another processor
# (cmake/linux-*.cmake): its Depends, from dpkg-shlibdeps on the packaged program as for a native
# build, the target's libraries found where Debian's cross toolchain keeps them
# (CPACK_PLOVIK_CROSS_LIBRARIES, /usr/TRIPLET/lib). They belong to packages such as
# libc6-arm64-cross, whose shlibs name the target's own package and the version of the cross
# C library, "libc6:arm64 (>= 2.36)": the package takes that without the architecture, which is
# its own. Nothing is downloaded; without dpkg-shlibdeps or the cross C library cpack stops and
# says what to install.
if(NOT CPACK_GENERATOR STREQUAL "DEB" OR NOT CPACK_PLOVIK_CROSS_LIBRARIES)
  return()
endif()
set(arch ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
find_program(PLOVIK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT PLOVIK_DPKG_SHLIBDEPS OR NOT EXISTS "${CPACK_PLOVIK_CROSS_LIBRARIES}/libc.so.6")
  message(FATAL_ERROR "The ${arch} package's Depends is worked out by dpkg-shlibdeps from the cross "
    "C library in ${CPACK_PLOVIK_CROSS_LIBRARIES}: install them first "
    "(apt-get install dpkg-dev ${CPACK_PLOVIK_CROSS_COMPILER}).")
endif()
file(GLOB programs "${CPACK_TEMPORARY_DIRECTORY}/*/bin/plovik" "${CPACK_TEMPORARY_DIRECTORY}/bin/plovik")

# dpkg-shlibdeps wants a debian/control where it runs, as it does for CPack.
set(work "${CPACK_TOPLEVEL_DIRECTORY}/cross-depends")
file(REMOVE_RECURSE "${work}")
file(WRITE "${work}/debian/control" "")
execute_process(COMMAND "${PLOVIK_DPKG_SHLIBDEPS}" -O "-l${CPACK_PLOVIK_CROSS_LIBRARIES}" ${programs}
  WORKING_DIRECTORY "${work}" RESULT_VARIABLE status OUTPUT_VARIABLE substvars ERROR_VARIABLE errors)
file(REMOVE_RECURSE "${work}")
if(NOT status EQUAL 0 OR NOT substvars MATCHES "shlibs:Depends=([^\n]+)")
  message(FATAL_ERROR "dpkg-shlibdeps found no Depends for the ${arch} package:\n${errors}")
endif()
string(REGEX REPLACE ":${arch}( |,|$)" "\\1" depends "${CMAKE_MATCH_1}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
