# Cross toolchain for 64-bit Windows (the settings both targets share are in
# mingw-common.cmake beside this file, shipped with it in the kit).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
