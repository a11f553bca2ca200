# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (POSIX thread model, so that
# std::thread and std::mutex work) and running the results under Wine.
#
# Libraries are looked up only in the Windows SDK that scripts/windows-sdk.sh builds (its prefix in
# KVOR_WINDOWS_SDK) and in the mingw-w64 sysroot, never among the build machine's Linux libraries;
# programs (moc, pkg-config, perl) come from the build machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(kvor_mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${kvor_mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${kvor_mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${kvor_mingw_triplet}-windres)
set(CMAKE_AR ${kvor_mingw_triplet}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${kvor_mingw_triplet}-ranlib CACHE FILEPATH "")

# The prefix may come from the cache or, in try_compile projects, from the environment.
if(NOT KVOR_WINDOWS_SDK AND DEFINED ENV{KVOR_WINDOWS_SDK})
    set(KVOR_WINDOWS_SDK "$ENV{KVOR_WINDOWS_SDK}")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KVOR_WINDOWS_SDK)

set(CMAKE_FIND_ROOT_PATH /usr/${kvor_mingw_triplet})
if(KVOR_WINDOWS_SDK)
    list(PREPEND CMAKE_FIND_ROOT_PATH "${KVOR_WINDOWS_SDK}")
    list(APPEND CMAKE_PREFIX_PATH "${KVOR_WINDOWS_SDK}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must read the SDK's .pc files only.
if(KVOR_WINDOWS_SDK)
    set(ENV{PKG_CONFIG_LIBDIR} "${KVOR_WINDOWS_SDK}/lib/pkgconfig")
    set(ENV{PKG_CONFIG_PATH} "")
endif()

find_program(KVOR_WINE NAMES wine wine64)
if(KVOR_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${KVOR_WINE}")
endif()
