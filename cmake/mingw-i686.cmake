# Cross toolchain for 32-bit Windows (the settings both targets share are in
# mingw-common.cmake beside this file, shipped with it in the kit).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TOOLCHAIN_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
