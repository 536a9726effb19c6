# Cross-builds plovik for Linux on 32-bit x86 (i686) with Debian's cross compiler
# (g++-i686-linux-gnu); the tests run under qemu-user (tools/qemu-run), and cpack makes the
# i386 Debian package.
set(PLOVIK_CROSS_TRIPLET i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
