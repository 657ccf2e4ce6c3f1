# The statically built dependencies, through the targets each package
# describes itself with. Their folders in the dependency cache (from
# deps.cmake) become further find roots beside the toolchain's sysroot, so
# find_package looks there and nowhere else on the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH ${OPAL_WX_PREFIX} ${OPAL_OPENSSL_PREFIX} ${OPAL_GTEST_PREFIX}
     ${OPAL_BENCHMARK_PREFIX})
list(APPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/cmake)

set(wxWidgetsBase_ROOT ${OPAL_WX_PREFIX})
find_package(wxWidgetsBase 3.2 REQUIRED)

set(OPENSSL_ROOT_DIR ${OPAL_OPENSSL_PREFIX})
set(OPENSSL_USE_STATIC_LIBS TRUE)
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)

find_package(GTest CONFIG REQUIRED)

# Google Benchmark, for the bench only (make bench).
if(OPAL_BENCHMARK_PREFIX)
  find_package(benchmark CONFIG REQUIRED)
endif()

# The three GCC runtime DLLs that OPal.dll and its callers import: the
# unwinder is the DWARF one on x86 and the SEH one on x64.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(OPAL_RUNTIME_DLL_NAMES libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll)
else()
  set(OPAL_RUNTIME_DLL_NAMES libgcc_s_dw2-1.dll libstdc++-6.dll libwinpthread-1.dll)
endif()
set(OPAL_RUNTIME_DLLS "")
foreach(dll ${OPAL_RUNTIME_DLL_NAMES})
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
