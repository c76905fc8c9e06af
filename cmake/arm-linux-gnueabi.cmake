# Cross-build for 32-bit ARM, as on every Raspberry Pi with a 32-bit system,
# with Debian's armel cross compiler (g++-arm-linux-gnueabi); the tests run
# under qemu-user. Debian's armhf C library is ARMv7 code, which ARMv6 boards
# (Pi Zero, Zero W, Pi 1) cannot run, whatever the compiler is told; armel's
# is ARMv5TE code, which runs on every ARM processor since. lgscan itself is
# compiled for ARMv6, the oldest processor of a Raspberry Pi, whose word
# loads may be unaligned: the plain kernels read the text a word at a time.
# The package is still for armhf, the architecture that Raspberry Pi OS
# installs: a static binary needs nothing of the system's own C library,
# whose calling convention (floating point in registers or not) is then no
# matter.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/arm-linux-gnueabi)
# ARMv6 code for lgscan and its tests, linked with armel's ARMv5TE libraries:
# without unaligned word loads, the plain kernels run ten times slower.
set(CMAKE_C_FLAGS_INIT -march=armv6)
set(CMAKE_CXX_FLAGS_INIT -march=armv6)
# lgscan is linked static, the C library included: with the C library of
# these cross builds (glibc 2.36), its start files, the C++ runtime and
# fstat() of <sys/stat.h> call symbols new in 2.32 to 2.36, which older
# systems such as Raspberry Pi OS bullseye (2.31) lack. Static, it runs on
# any of them and its package depends on nothing. It is no static PIE, as
# Debian's 32-bit ARM C libraries have no start files for one. The test
# programs stay dynamic: GoogleTest can stream its results to a network
# address, which a static C library looks up only with the shared libraries
# of its own version (the linker warns).
set(LGSCAN_LINK_OPTIONS -static)
