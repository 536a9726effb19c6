# Cross-builds plovik for Linux on 64-bit ARM (arm64) with Debian's cross compiler
# (g++-aarch64-linux-gnu); the tests run under qemu-user (tools/qemu-run), and cpack makes the
# arm64 Debian package.
set(PLOVIK_CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
