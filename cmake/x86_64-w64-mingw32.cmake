# Cross-compiles for Windows x64 with Debian's mingw-w64 (posix thread model).
# The prefix of the static third-party libraries that Debian does not ship for mingw
# (scripts/build-mingw-deps.sh) comes in as TORVANEL_MINGW_DEPS_PREFIX.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TORVANEL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TORVANEL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TORVANEL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TORVANEL_MINGW_TRIPLET}-windres)

if(NOT TORVANEL_MINGW_DEPS_PREFIX AND DEFINED ENV{TORVANEL_MINGW_DEPS_PREFIX})
    set(TORVANEL_MINGW_DEPS_PREFIX "$ENV{TORVANEL_MINGW_DEPS_PREFIX}")
endif()
# try_compile projects read the toolchain again and need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TORVANEL_MINGW_DEPS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${TORVANEL_MINGW_TRIPLET})
if(TORVANEL_MINGW_DEPS_PREFIX)
    list(PREPEND CMAKE_FIND_ROOT_PATH "${TORVANEL_MINGW_DEPS_PREFIX}")
    list(PREPEND CMAKE_PREFIX_PATH "${TORVANEL_MINGW_DEPS_PREFIX}")
    set(ENV{PKG_CONFIG_PATH} "${TORVANEL_MINGW_DEPS_PREFIX}/lib/pkgconfig")
endif()
# Only Windows libraries: never the build machine's own .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/${TORVANEL_MINGW_TRIPLET}/lib/pkgconfig")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Debian's JUCE is the build machine's package: its CMake files sit in the machine's
# multiarch folder, and its juceaide runs there during the build.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
if(NOT JUCE_DIR)
    file(GLOB juce_config_files /usr/lib/*/cmake/JUCE-*/JUCEConfig.cmake)
    if(juce_config_files)
        list(GET juce_config_files 0 juce_config_file)
        get_filename_component(JUCE_DIR "${juce_config_file}" DIRECTORY)
    endif()
endif()
# Static archives before import libraries, so pkg-config's -lz means libz.a, not zlib1.dll.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a .dll.a .lib)

# Every module and program carries its own C and C++ runtime and threads: only
# Windows system DLLs are imported.
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
endforeach()
