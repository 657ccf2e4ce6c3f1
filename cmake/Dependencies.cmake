# Imported targets for the statically built dependencies.

add_library(opal_wxbase INTERFACE)
target_include_directories(opal_wxbase SYSTEM INTERFACE
  ${OPAL_WX_PREFIX}/lib/wx/include/i686-w64-mingw32-base-unicode-static-3.2
  ${OPAL_WX_PREFIX}/include/wx-3.2)
target_compile_definitions(opal_wxbase INTERFACE __WXMSW__ wxUSE_GUI=0 _FILE_OFFSET_BITS=64)
target_link_libraries(opal_wxbase INTERFACE
  ${OPAL_WX_PREFIX}/lib/libwx_baseu-3.2-i686-w64-mingw32.a
  rpcrt4 oleaut32 ole32 uuid shell32 shlwapi advapi32 version ws2_32 user32 kernel32)

add_library(opal_crypto INTERFACE)
target_include_directories(opal_crypto SYSTEM INTERFACE ${OPAL_OPENSSL_PREFIX}/include)
target_link_libraries(opal_crypto INTERFACE ${OPAL_OPENSSL_PREFIX}/lib/libcrypto.a ws2_32 crypt32 user32 advapi32)

add_library(opal_gtest INTERFACE)
target_include_directories(opal_gtest SYSTEM INTERFACE ${OPAL_GTEST_PREFIX}/include)
target_link_libraries(opal_gtest INTERFACE ${OPAL_GTEST_PREFIX}/lib/libgtest.a)

# The three GCC runtime DLLs that OPal.dll and its callers import.
set(OPAL_RUNTIME_DLLS "")
foreach(dll libgcc_s_dw2-1.dll libstdc++-6.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}")
    find_file(path_${dll} ${dll} PATHS /usr/${TOOLCHAIN_PREFIX}/lib NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
    set(path ${path_${dll}})
  endif()
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "runtime DLL ${dll} not found")
  endif()
  list(APPEND OPAL_RUNTIME_DLLS ${path})
endforeach()
file(COPY ${OPAL_RUNTIME_DLLS} DESTINATION ${OPAL_BIN_DIR})

# Google Benchmark, for the bench only (make bench); older build trees may not
# have it yet.
if(OPAL_BENCHMARK_PREFIX)
  add_library(opal_benchmark INTERFACE)
  target_include_directories(opal_benchmark SYSTEM INTERFACE ${OPAL_BENCHMARK_PREFIX}/include)
  target_compile_definitions(opal_benchmark INTERFACE BENCHMARK_STATIC_DEFINE)
  target_link_libraries(opal_benchmark INTERFACE ${OPAL_BENCHMARK_PREFIX}/lib/libbenchmark.a shlwapi)
endif()
