# The install kit: `cmake --install build --prefix DIR` lays out
#   bin/      OPal.dll, opal.exe and the three GCC runtime DLLs they import
#   lib/      libOPal.dll.a, the tracer libopal_trace.a (which holds all it
#             needs), cmake/OPal/ and pkgconfig/
#   include/  the public headers
#   share/    OPal/ the toolchain files, doc/OPal/ the reference and changes
#   LICENSE, licenses/  OPal's licence and those of what it carries
# Components: `sdk` is everything a caller module needs (the tests build
# against it), `tool` is opal.exe.
include(CMakePackageConfigHelpers)

set(OPAL_CMAKE_DIR lib/cmake/OPal)

# Exported names: OPal::OPal (the DLL) and OPal::trace (the tracer); nothing
# internal.
set_target_properties(opal PROPERTIES EXPORT_NAME OPal)
set_target_properties(opal_trace PROPERTIES EXPORT_NAME trace)

install(TARGETS opal opal_trace EXPORT OPalTargets
        RUNTIME DESTINATION bin COMPONENT sdk
        LIBRARY DESTINATION bin COMPONENT sdk
        ARCHIVE DESTINATION lib COMPONENT sdk)
# The shared GCC runtime travels with the DLL.
install(FILES ${OPAL_RUNTIME_DLLS} DESTINATION bin COMPONENT sdk)
# OPal.dll's debug information, for debuggers only.
install(FILES $<TARGET_FILE:opal>.debug DESTINATION bin COMPONENT debug)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION include COMPONENT sdk)
install(TARGETS opal_tool RUNTIME DESTINATION bin COMPONENT tool)

install(EXPORT OPalTargets NAMESPACE OPal:: FILE OPalTargets.cmake
        DESTINATION ${OPAL_CMAKE_DIR} COMPONENT sdk)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/OPalConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/OPalConfig.cmake INSTALL_DESTINATION ${OPAL_CMAKE_DIR})
# 1.x callers accept any 1.y >= what they ask for; the version file also
# refuses a caller of the other pointer size ("version: 1.0.0 (64bit)" is
# the reason find_package gives a 32-bit caller of the x64 kit).
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/OPalConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/OPalConfig.cmake ${PROJECT_BINARY_DIR}/package/OPalConfigVersion.cmake
        DESTINATION ${OPAL_CMAKE_DIR} COMPONENT sdk)

math(EXPR OPAL_POINTER_BITS "${CMAKE_SIZEOF_VOID_P} * 8")

# The toolchain files a caller configures with
# (-DCMAKE_TOOLCHAIN_FILE=<kit>/share/OPal/mingw-i686.cmake -DCMAKE_PREFIX_PATH=<kit>).
file(GLOB OPAL_TOOLCHAIN_FILES ${PROJECT_SOURCE_DIR}/cmake/mingw-*.cmake)
install(FILES ${OPAL_TOOLCHAIN_FILES} ${PROJECT_SOURCE_DIR}/cmake/mingw-common.cmake
        DESTINATION share/OPal COMPONENT sdk)

# bin/opal-wine-run: the tests' Wine runner with a prefix of the user's own,
# $OPAL_WINEPREFIX or ~/.local/share/OPal/wineprefix32 (the x64 kit's:
# a 64-bit one, wineprefix64), made at first use.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(opal_kit_wine_arch win64)
else()
  set(opal_kit_wine_arch win32)
endif()
file(READ ${PROJECT_SOURCE_DIR}/tests/wine/run.sh.in opal_runner)
foreach(pair
    "# Runs a Windows program under Wine in one of the build tree's private\n# prefixes, here the @OPAL_WINE_KIND@ one,|# Runs a Windows program of the OPal kit under Wine in a @OPAL_WINE_KIND@ prefix\n# of its own ($OPAL_WINEPREFIX, or ~/.local/share/OPal/wineprefix${OPAL_POINTER_BITS}),"
    "export WINEPREFIX='@OPAL_WINEPREFIX@'|export WINEPREFIX=\"\${OPAL_WINEPREFIX:-\${XDG_DATA_HOME:-$HOME/.local/share}/OPal/wineprefix${OPAL_POINTER_BITS}}\"")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  string(FIND "${opal_runner}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "tests/wine/run.sh.in has no line '${from}' for the kit's runner")
  endif()
  string(REPLACE "${from}" "${to}" opal_runner "${opal_runner}")
endforeach()
set(OPAL_WINE_KIND ${opal_kit_wine_arch})
set(OPAL_WINEARCH ${opal_kit_wine_arch})
set(OPAL_WINE_PROGRAM_BITS ${OPAL_POINTER_BITS})
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/package/opal-wine-run CONTENT "${opal_runner}" @ONLY)
unset(OPAL_WINE_KIND)
unset(OPAL_WINEARCH)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/wine/run.sh.in)
install(PROGRAMS ${PROJECT_BINARY_DIR}/package/opal-wine-run DESTINATION bin COMPONENT sdk)

# The API reference (`make docs`, when it was built) and the changes.
install(DIRECTORY ${PROJECT_BINARY_DIR}/docs/html/ DESTINATION share/doc/OPal/html COMPONENT sdk OPTIONAL)
install(FILES ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION share/doc/OPal COMPONENT sdk)

# pkg-config files. Their prefix is found from the file's own place, so the
# kit may be moved or copied anywhere. Each kit's files name its target.
foreach(pc opal opal-trace)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/package/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/package/${pc}.pc DESTINATION lib/pkgconfig COMPONENT sdk)
endforeach()

# Licences: OPal's own, those of the statically linked wxWidgets and OpenSSL
# and of the Unicode data, and the toolchain's terms for the runtime DLLs.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . COMPONENT sdk)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/licenses/ DESTINATION licenses COMPONENT sdk)
# The Unicode data's notice lives beside the tables made from it.
install(FILES ${PROJECT_SOURCE_DIR}/src/util/unicode_data.LICENSE.txt DESTINATION licenses
        RENAME unicode-data-5.1.0.txt COMPONENT sdk)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(opal_mingw_dev mingw-w64-x86-64-dev)
else()
  set(opal_mingw_dev mingw-w64-i686-dev)
endif()
foreach(pair "gcc-mingw-w64-base:gcc-runtime.txt" "${opal_mingw_dev}:mingw-w64.txt")
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 package)
  list(GET pair 1 name)
  set(copyright /usr/share/doc/${package}/copyright)
  if(NOT EXISTS ${copyright})
    message(FATAL_ERROR "${copyright} not found: the runtime DLLs' terms come from the toolchain package ${package}")
  endif()
  install(FILES ${copyright} DESTINATION licenses RENAME ${name} COMPONENT sdk)
endforeach()
