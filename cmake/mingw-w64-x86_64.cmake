# Cross-compiles for 64-bit Windows from Debian with MinGW-w64 (packages
# g++-mingw-w64-x86-64-posix and gcc-mingw-w64-x86-64-posix). Tests and
# other built programs run through Wine (package wine64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(OBRANTIS_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${OBRANTIS_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OBRANTIS_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${OBRANTIS_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${OBRANTIS_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian's wine64 package puts its loader in /usr/lib/wine; the wine package
# adds the wine64 command on the search path.
find_program(OBRANTIS_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(OBRANTIS_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${OBRANTIS_WINE})
endif()
