# The Windows build: the mingw-w64 compiler, and the prefix of third-party libraries that scripts/windows-deps
# builds for it (Qt, QCoro, libzip, SQLite). The compiler's settings stay in a file of their own, because the
# prefix was built with that file and its key covers it.
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64-posix.cmake")

# Compile checks read this file again, and see the prefix only through this list.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VENSARA_WINDOWS_PREFIX)

if(NOT VENSARA_WINDOWS_PREFIX OR NOT EXISTS "${VENSARA_WINDOWS_PREFIX}/.complete")
    message(FATAL_ERROR "The Windows build needs the third-party prefix that scripts/windows-deps builds "
        "(got VENSARA_WINDOWS_PREFIX='${VENSARA_WINDOWS_PREFIX}'). Build or find it and pass it on:\n"
        "  cmake --preset windows -DVENSARA_WINDOWS_PREFIX=\"$(scripts/windows-deps)\"")
endif()

# The prefix as a root of its own beside the compiler's: packages are looked up only inside roots. Its
# lib/cmake goes on the prefix path too, because CMake does not re-root a prefix path that equals a root.
list(PREPEND CMAKE_FIND_ROOT_PATH "${VENSARA_WINDOWS_PREFIX}")
list(PREPEND CMAKE_PREFIX_PATH "${VENSARA_WINDOWS_PREFIX}/lib/cmake")

# Qt's build tools (moc, rcc) are those of Debian's Qt of the same version, as when the prefix was built.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
