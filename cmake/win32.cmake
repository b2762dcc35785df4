# Windows build: hidapi's Windows backend compiled from Debian's source package (unpacked by
# scripts/win32-deps.sh), the system libraries of the Win32 platform layer, and the DLL's exports.
if(DZ_SANITIZE OR DZ_BUILD_FUZZ)
  message(FATAL_ERROR "Sanitizer and fuzz builds are Linux-only")
endif()

set(DZ_HIDAPI_SOURCE_DIR "" CACHE PATH "Unpacked hidapi source package (apt-get source hidapi)")
if(NOT DZ_HIDAPI_SOURCE_DIR)
  file(GLOB _hidapi_candidates LIST_DIRECTORIES true
    ${CMAKE_BINARY_DIR}/deps/hidapi-* ${CMAKE_CURRENT_SOURCE_DIR}/build-win32/deps/hidapi-*)
  foreach(_dir ${_hidapi_candidates})
    if(EXISTS ${_dir}/windows/hid.c)
      set(DZ_HIDAPI_SOURCE_DIR ${_dir} CACHE PATH "" FORCE)
      break()
    endif()
  endforeach()
endif()
if(NOT EXISTS "${DZ_HIDAPI_SOURCE_DIR}/windows/hid.c")
  message(FATAL_ERROR "hidapi source not found: run scripts/win32-deps.sh or set DZ_HIDAPI_SOURCE_DIR")
endif()
message(STATUS "hidapi source: ${DZ_HIDAPI_SOURCE_DIR}")

set(HIDAPI_INCLUDE_DIRS ${DZ_HIDAPI_SOURCE_DIR}/hidapi)
add_library(hidapi_win32 STATIC ${CMAKE_CURRENT_SOURCE_DIR}/platform/win32/hidapi_win32.c)
target_include_directories(hidapi_win32 PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${DZ_HIDAPI_SOURCE_DIR} ${DZ_HIDAPI_SOURCE_DIR}/hidapi
  ${DZ_HIDAPI_SOURCE_DIR}/windows)
# hidapi marks its functions dllexport unconditionally; linked statically they must not become
# exports of our DLL. hid.dll and cfgmgr32.dll are loaded by hidapi at run time.
target_compile_definitions(hidapi_win32 PRIVATE dllexport= _WIN32_WINNT=0x0601)
target_compile_options(hidapi_win32 PRIVATE -w)

# Compile settings and system libraries of the core on Windows.
function(dz_win32_core_settings target)
  target_compile_definitions(${target} PUBLIC NOMINMAX _WIN32_WINNT=0x0601)
  # visibility attributes mean nothing in a PE image; the .def file chooses the exports.
  target_compile_options(${target} PUBLIC -Wno-attributes)
  target_link_libraries(${target} PUBLIC hid setupapi winmm dbghelp advapi32)
endfunction()

# The DLL: the whole core, the hidapi backend, exports from the .def file only.
function(dz_win32_dll_settings target)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/cmake/DazaruHidCoreLib.def)
  target_link_libraries(${target} PRIVATE
    -Wl,--whole-archive dazaru_core -Wl,--no-whole-archive hidapi_win32)
  set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "")
endfunction()
