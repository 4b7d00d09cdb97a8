# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (posix threads model,
# which std::thread and JUCE's threads need).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VORLANE_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VORLANE_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORLANE_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VORLANE_MINGW}-windres)

# Libraries and headers come only from the MinGW sysroot and from the static
# libraries built for Windows (VORLANE_WIN_DEPS); programs (juceaide) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VORLANE_MINGW})
if(VORLANE_WIN_DEPS)
    list(APPEND CMAKE_FIND_ROOT_PATH "${VORLANE_WIN_DEPS}")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VORLANE_WIN_DEPS)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The GCC runtime (libstdc++, libgcc, winpthread) linked in: a host loading the
# module finds no MinGW DLLs next to it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Release binaries without symbols (the static libraries bring debug sections).
set(CMAKE_SHARED_LINKER_FLAGS_RELEASE_INIT "-s")
set(CMAKE_MODULE_LINKER_FLAGS_RELEASE_INIT "-s")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
