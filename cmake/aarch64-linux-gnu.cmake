# Cross-build for 64-bit ARM (arm64), as on a Raspberry Pi 3, 4 or 5 with a
# 64-bit system, with Debian's g++-aarch64-linux-gnu; the tests run under
# qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
# lgscan is linked static, the C library included: with the C library of
# these cross builds (glibc 2.36), its start files, the C++ runtime and
# fstat() of <sys/stat.h> call symbols new in 2.32 to 2.36, which older
# systems such as Raspberry Pi OS bullseye (2.31) lack. Static, it runs on
# any of them and its package depends on nothing. It is no static PIE, as
# on armhf, which cannot make one: lintian would take it for a shared
# library that does not name the libraries it needs. The test programs stay
# dynamic: GoogleTest can stream its results to a network address, which a
# static C library looks up only with the shared libraries of its own
# version (the linker warns).
set(LGSCAN_LINK_OPTIONS -static)
