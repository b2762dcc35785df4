# Cross build for 32-bit Windows with mingw-w64. The -posix compilers are the variant whose
# runtime has std::thread and std::mutex; the win32-thread default has neither.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(DZ_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${DZ_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DZ_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${DZ_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${DZ_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${DZ_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${DZ_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)

# The runtime (libgcc, libstdc++, winpthread) goes into every binary, so the DLL and the test
# programs need only Windows' own DLLs. Exported stdcall names lose their @N suffix.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--kill-at")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--kill-at")

# Test programs run through wine; a cache entry set by the caller (for example "wine64") wins.
find_program(DZ_WINE wine)
if(DZ_WINE AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DZ_WINE})
endif()
