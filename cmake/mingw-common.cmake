# What both toolchain files share, for the TOOLCHAIN_PREFIX each sets:
# Debian's mingw-w64 compilers, posix threads variant (needed for
# std::thread and the shared libstdc++), and find_package confined to the
# mingw sysroot.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${TOOLCHAIN_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOOLCHAIN_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TOOLCHAIN_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The prefixes the user names with CMAKE_PREFIX_PATH (the variable or the
# environment's) become find roots of their own beside the sysroot, so
# find_package searches them while the build machine's own prefixes stay
# out.
set(_opal_named_prefixes ${CMAKE_PREFIX_PATH})
if(DEFINED ENV{CMAKE_PREFIX_PATH})
  string(REPLACE ":" ";" _opal_env_prefixes "$ENV{CMAKE_PREFIX_PATH}")
  list(APPEND _opal_named_prefixes ${_opal_env_prefixes})
endif()
foreach(_opal_prefix IN LISTS _opal_named_prefixes)
  get_filename_component(_opal_prefix "${_opal_prefix}" ABSOLUTE)
  if(NOT _opal_prefix IN_LIST CMAKE_FIND_ROOT_PATH)
    list(APPEND CMAKE_FIND_ROOT_PATH "${_opal_prefix}")
  endif()
endforeach()
unset(_opal_named_prefixes)
unset(_opal_env_prefixes)
unset(_opal_prefix)
