# The project's version, in one place for the build: include/opal/opal.h
# states it for callers, and configuring stops when the two disagree.
file(STRINGS ${PROJECT_SOURCE_DIR}/include/opal/opal.h opal_version_lines
     REGEX "^#define OPAL_VERSION_(MAJOR|MINOR|PATCH|STRING) ")
set(opal_header_version "")
foreach(part MAJOR MINOR PATCH)
  string(REGEX MATCH "OPAL_VERSION_${part} ([0-9]+)" _ "${opal_version_lines}")
  list(APPEND opal_header_version "${CMAKE_MATCH_1}")
endforeach()
list(JOIN opal_header_version "." opal_header_version)
string(REGEX MATCH "OPAL_VERSION_STRING \"([^\"]*)\"" _ "${opal_version_lines}")
if(NOT opal_header_version STREQUAL PROJECT_VERSION OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "include/opal/opal.h states version ${opal_header_version} (\"${CMAKE_MATCH_1}\"), "
                      "the project is ${PROJECT_VERSION}: change both together")
endif()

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
