# Cross-builds plovik for Linux on 32-bit ARM with hardware floating point (armhf) with Debian's
# cross compiler (g++-arm-linux-gnueabihf); the tests run under qemu-user (tools/qemu-run), and
# cpack makes the armhf Debian package.
set(PLOVIK_CROSS_TRIPLET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
