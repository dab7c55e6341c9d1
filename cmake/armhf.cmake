# The device's own processor: 32-bit ARM with hardware floating point, against Debian's :armhf packages. Its programs
# run under qemu-arm with the :armhf packages' own loader and C library, found from / as on the device (the test
# preset sets QEMU_LD_PREFIX so); the copy that the cross tool chain ships under /usr/arm-linux-gnueabihf is for
# linking only, and a program that loads parts of both crashes.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)

# Casts that raise a pointer's alignment fault on some ARM cores, whatever the target's own rules allow. The notes on
# how an old compiler passed some arguments concern only objects built by it, and nothing here is.
set(CMAKE_C_FLAGS_INIT "-Wcast-align=strict -Wno-psabi")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")

set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig)
