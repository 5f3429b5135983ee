# Third-party libraries, all installed from Debian's packages by scripts/setup.

if(CMAKE_CROSSCOMPILING)
    # Header-only libraries of the host system are offered to the cross compiler one folder at a time, so that
    # no glibc header from /usr/include can reach a Windows build.
    set(VENSARA_SYSDEPS_INCLUDE "${CMAKE_BINARY_DIR}/sysdeps/include")
    file(MAKE_DIRECTORY "${VENSARA_SYSDEPS_INCLUDE}")
    if(NOT EXISTS "${VENSARA_SYSDEPS_INCLUDE}/nlohmann")
        file(CREATE_LINK /usr/include/nlohmann "${VENSARA_SYSDEPS_INCLUDE}/nlohmann" SYMBOLIC)
    endif()
    add_library(nlohmann_json INTERFACE)
    target_include_directories(nlohmann_json SYSTEM INTERFACE "${VENSARA_SYSDEPS_INCLUDE}")
    add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)
else()
    find_package(nlohmann_json 3.11 REQUIRED)
endif()

# Qt Widgets, with QCoro for the application module's asynchronous steps, and RtMidi (with libjack, to tell
# whether a JACK server runs) for MIDI on Linux. The Windows build takes Qt, QCoro and libzip from the prefix of
# scripts/windows-deps, which has no Qt Svg (the brand mark is drawn at build time there).
if(CMAKE_CROSSCOMPILING)
    # A build folder keeps the toolchain file of its first configure.
    if(NOT VENSARA_WINDOWS_PREFIX OR NOT VENSARA_WINDOWS_PREFIX IN_LIST CMAKE_FIND_ROOT_PATH)
        message(FATAL_ERROR "This build folder was configured with a toolchain that does not know the "
            "third-party prefix of scripts/windows-deps; configure it afresh:\n"
            "  cmake --preset windows --fresh -DVENSARA_WINDOWS_PREFIX=\"$(scripts/windows-deps)\"")
    endif()
    find_package(Qt6 6.4 REQUIRED COMPONENTS Core Concurrent Gui Widgets Test)
    find_package(QCoro6 0.8 REQUIRED COMPONENTS Core)
    # Song packages.
    find_package(libzip 1.7 CONFIG REQUIRED)
elseif(NOT VENSARA_FUZZ)
    find_package(Qt6 6.4 REQUIRED COMPONENTS Core Concurrent Gui Widgets Svg Test)
    find_package(QCoro6 0.8 REQUIRED COMPONENTS Core)
endif()
if(NOT CMAKE_CROSSCOMPILING)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(rtmidi REQUIRED IMPORTED_TARGET rtmidi)
    pkg_check_modules(jack REQUIRED IMPORTED_TARGET jack)
    # Song packages. Its pkg-config file, because Debian's CMake file for it also wants the zipcmp, zipmerge
    # and ziptool programs.
    pkg_check_modules(libzip REQUIRED IMPORTED_TARGET libzip>=1.7)
    add_library(libzip::zip ALIAS PkgConfig::libzip)
endif()

# vensara_copy_runtime_dlls(<target>): on Windows, the DLLs of the prefix that the executable links against,
# and SQLite's, which the program loads from its own folder, are copied beside it, so that it runs from the
# build tree as it will from an installation.
function(vensara_copy_runtime_dlls target)
    if(WIN32)
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND "${CMAKE_COMMAND}" -E copy_if_different $<TARGET_RUNTIME_DLLS:${target}>
                "${VENSARA_WINDOWS_PREFIX}/bin/sqlite3.dll" $<TARGET_FILE_DIR:${target}>
            COMMAND_EXPAND_LISTS)
    endif()
endfunction()

# vensara_single_header(<target> <header>): an interface target that offers one installed header, in a folder
# of its own for the cross compiler.
function(vensara_single_header target header)
    add_library(${target} INTERFACE)
    if(CMAKE_CROSSCOMPILING)
        set(folder "${VENSARA_SYSDEPS_INCLUDE}/${target}")
        if(NOT EXISTS "${folder}/${header}")
            file(MAKE_DIRECTORY "${folder}")
            file(CREATE_LINK "/usr/include/${header}" "${folder}/${header}" SYMBOLIC)
        endif()
    else()
        find_path(${target}_INCLUDE ${header} REQUIRED)
        set(folder "${${target}_INCLUDE}")
    endif()
    target_include_directories(${target} SYSTEM INTERFACE "${folder}")
endfunction()

# SQLite's header only: the library itself is loaded at run time, so nothing links against it.
vensara_single_header(vensara_sqlite_header sqlite3.h)
# miniaudio's single header (Debian 13's libminiaudio-dev); the audio engine compiles its implementation once.
vensara_single_header(vensara_miniaudio_header miniaudio.h)
