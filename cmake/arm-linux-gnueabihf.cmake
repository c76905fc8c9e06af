# Cross-build for 32-bit ARM with hardware floating point (armhf), as on a
# Raspberry Pi with a 32-bit system, with Debian's g++-arm-linux-gnueabihf;
# the tests run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/arm-linux-gnueabihf)
# lgscan is linked static, the C library included: with the C library of
# these cross builds (glibc 2.36), its start files, the C++ runtime and
# fstat() of <sys/stat.h> call symbols new in 2.32 to 2.36, which older
# systems such as Raspberry Pi OS bullseye (2.31) lack. Static, it runs on
# any of them and its package depends on nothing. It is no static PIE, as
# Debian's armhf C library has no start files for one. The test programs
# stay dynamic: GoogleTest can stream its results to a network address,
# which a static C library looks up only with the shared libraries of its
# own version (the linker warns).
set(LGSCAN_LINK_OPTIONS -static)
