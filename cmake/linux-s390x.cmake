# Cross-builds plovik for Linux on big-endian 64-bit IBM Z (s390x) with Debian's cross compiler
# (g++-s390x-linux-gnu); the tests run under qemu-user (tools/qemu-run), and cpack makes the s390x
# Debian package.
set(PLOVIK_CROSS_TRIPLET s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
