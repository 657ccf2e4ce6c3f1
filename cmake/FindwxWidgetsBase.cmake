# wxWidgets' base library, static, as its own wx-config describes it for the
# target: `wx-config --prefix=P --host=H --cxxflags base` and `--libs base`.
# Gives wxWidgets::base and wxWidgetsBase_VERSION. Reads
# wxWidgetsBase_ROOT (the installed prefix) and the toolchain's
# TOOLCHAIN_PREFIX (the host triplet).
set(_wx_config ${wxWidgetsBase_ROOT}/bin/wx-config)
set(_wx_args --prefix=${wxWidgetsBase_ROOT} --host=${TOOLCHAIN_PREFIX} --static=yes --unicode=yes)
unset(wxWidgetsBase_CONFIG)
if(EXISTS ${_wx_config})
  set(wxWidgetsBase_CONFIG ${_wx_config})
  execute_process(COMMAND sh ${_wx_config} ${_wx_args} --version
                  OUTPUT_VARIABLE wxWidgetsBase_VERSION OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _wx_status)
  if(_wx_status EQUAL 0)
    execute_process(COMMAND sh ${_wx_config} ${_wx_args} --cxxflags base
                    OUTPUT_VARIABLE _wx_cxxflags OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND sh ${_wx_config} ${_wx_args} --libs base
                    OUTPUT_VARIABLE _wx_libs OUTPUT_STRIP_TRAILING_WHITESPACE)
  else()
    unset(wxWidgetsBase_VERSION)
  endif()
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(wxWidgetsBase REQUIRED_VARS wxWidgetsBase_CONFIG _wx_libs _wx_cxxflags
                                  VERSION_VAR wxWidgetsBase_VERSION)

if(wxWidgetsBase_FOUND AND NOT TARGET wxWidgets::base)
  add_library(wxWidgets::base INTERFACE IMPORTED)
  separate_arguments(_wx_cxxflags UNIX_COMMAND "${_wx_cxxflags}")
  separate_arguments(_wx_libs UNIX_COMMAND "${_wx_libs}")
  set(_wx_includes)
  set(_wx_defines)
  set(_wx_options)
  foreach(flag IN LISTS _wx_cxxflags)
    if(flag MATCHES "^-I(.+)")
      list(APPEND _wx_includes ${CMAKE_MATCH_1})
    elseif(flag MATCHES "^-D(.+)")
      list(APPEND _wx_defines ${CMAKE_MATCH_1})
    else()
      list(APPEND _wx_options ${flag})
    endif()
  endforeach()
  set(_wx_link)
  foreach(item IN LISTS _wx_libs)
    if(item MATCHES "^-l(.+)")
      list(APPEND _wx_link ${CMAKE_MATCH_1})
    elseif(NOT item MATCHES "^-L")
      list(APPEND _wx_link ${item})
    endif()
  endforeach()
  set_target_properties(wxWidgets::base PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_wx_includes}"
    INTERFACE_COMPILE_DEFINITIONS "${_wx_defines}"
    INTERFACE_COMPILE_OPTIONS "$<$<COMPILE_LANGUAGE:C,CXX>:${_wx_options}>"
    INTERFACE_LINK_LIBRARIES "${_wx_link}")
endif()
