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
