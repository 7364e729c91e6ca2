# Cross-build badgeway.exe for 64-bit Windows with Debian's mingw-w64 (posix threads).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Boost is header-only here. The cross compiler must not see the host's whole
# include folder, so it gets a folder holding only a link to Boost's headers.
set(BADGEWAY_WIN_INCLUDE ${CMAKE_BINARY_DIR}/win-include)
file(MAKE_DIRECTORY ${BADGEWAY_WIN_INCLUDE})
if(NOT EXISTS ${BADGEWAY_WIN_INCLUDE}/boost)
  file(CREATE_LINK /usr/include/boost ${BADGEWAY_WIN_INCLUDE}/boost SYMBOLIC)
endif()
set(Boost_INCLUDE_DIR ${BADGEWAY_WIN_INCLUDE})
set(BOOST_ROOT ${BADGEWAY_WIN_INCLUDE})
