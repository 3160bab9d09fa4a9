# Cross-building the core and quiver-cli for 64-bit Windows with Debian's MinGW-w64
# toolchain (packages g++-mingw-w64-x86-64-posix; the tests run under wine64):
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# The posix thread model gives std::thread and std::mutex. The runtime libraries are
# linked statically, so the programs run on a bare Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUIVER_MINGW_PREFIX x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${QUIVER_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUIVER_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QUIVER_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUIVER_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Programs built here run under wine64 when the build runs them (test discovery).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
