# Cross-build for Windows with Debian's mingw-w64. Included by the two
# toolchain files, which set INILIFTER_MINGW_TRIPLE first.
#
# The -posix compilers: Debian's default mingw compilers use the win32 thread
# model, under which GCC 12 has no std::thread or std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${INILIFTER_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${INILIFTER_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${INILIFTER_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${INILIFTER_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# ctest runs the test programs through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
