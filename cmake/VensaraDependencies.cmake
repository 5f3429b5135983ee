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

# Qt Core with QCoro for the application module's asynchronous steps, and RtMidi (with libjack, to tell whether
# a JACK server runs) for MIDI on Linux. Debian has no Qt for the Windows cross build, which therefore builds
# only the parts that are plain C++.
if(NOT CMAKE_CROSSCOMPILING AND NOT VENSARA_FUZZ)
    find_package(Qt6 6.4 REQUIRED COMPONENTS Core Concurrent Gui Widgets Svg Test)
    find_package(QCoro6 0.8 REQUIRED COMPONENTS Core)
endif()
if(NOT CMAKE_CROSSCOMPILING)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(rtmidi REQUIRED IMPORTED_TARGET rtmidi)
    pkg_check_modules(jack REQUIRED IMPORTED_TARGET jack)
    # Song packages; Debian has no libzip for the Windows cross build, which leaves them out. Its pkg-config
    # file, because Debian's CMake file for it also wants the zipcmp, zipmerge and ziptool programs.
    pkg_check_modules(libzip REQUIRED IMPORTED_TARGET libzip>=1.7)
endif()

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
