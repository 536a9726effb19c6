# What the Linux cross toolchains (cmake/linux-*.cmake) share: Debian's cross compiler for
# PLOVIK_CROSS_TRIPLET, its sysroot /usr/TRIPLET for libraries and headers, and qemu-user as the
# emulator that CTest (and the tests, for the built program) start the target's programs through.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${PLOVIK_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${PLOVIK_CROSS_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${PLOVIK_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/qemu-run)
