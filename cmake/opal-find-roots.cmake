# Included by the toolchain files: the prefixes the user names with
# CMAKE_PREFIX_PATH (the variable or the environment's) become find roots
# of their own beside the mingw sysroot, so find_package searches them while
# the build machine's own prefixes stay out.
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
