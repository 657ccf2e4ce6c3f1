# The project's version is the one include/opal/opal.h states for callers:
# read here, before project(), which takes it as its VERSION.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../include/opal/opal.h opal_version_lines
     REGEX "^#define OPAL_VERSION_(MAJOR|MINOR|PATCH) +[0-9]+")
set(OPAL_HEADER_VERSION "")
foreach(part MAJOR MINOR PATCH)
  if(NOT opal_version_lines MATCHES "OPAL_VERSION_${part} +([0-9]+)")
    message(FATAL_ERROR "include/opal/opal.h defines no OPAL_VERSION_${part}")
  endif()
  list(APPEND OPAL_HEADER_VERSION "${CMAKE_MATCH_1}")
endforeach()
list(JOIN OPAL_HEADER_VERSION "." OPAL_HEADER_VERSION)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../include/opal/opal.h)

set(OPAL_COPYRIGHT "Copyright (c) 2026 the OPal developers")

# opal_add_version_resource(TARGET DESCRIPTION): a VERSIONINFO resource for
# the target's module (file and product version, description, copyright).
function(opal_add_version_resource target description)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    set(OPAL_RC_FILETYPE VFT_DLL)
    set(suffix ${CMAKE_SHARED_LIBRARY_SUFFIX})
  else()
    set(OPAL_RC_FILETYPE VFT_APP)
    set(suffix ${CMAKE_EXECUTABLE_SUFFIX})
  endif()
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(OPAL_RC_NAME ${name})
  set(OPAL_RC_FILENAME ${name}${suffix})
  set(OPAL_RC_DESCRIPTION "${description}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
