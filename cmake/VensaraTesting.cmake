# Test executables: GoogleTest natively, and the same tests cross-built and run under Wine.

if(CMAKE_CROSSCOMPILING)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
else()
    find_package(GTest REQUIRED)
    include(GoogleTest)
endif()

# Every picture that a test writes for people to look at goes to one folder of the build tree.
set(VENSARA_SCREENSHOTS "${CMAKE_BINARY_DIR}/screenshots")
file(MAKE_DIRECTORY "${VENSARA_SCREENSHOTS}")

# vensara_set_test_environment(<test> <VAR=value...>)
# Sets a test's environment. Under Wine, Qt's own settings go under Wine's names: Wine hands a Windows program
# no QT_ variable of the Linux side (where they are the machine's Qt settings), only WINEQT_ ones under their
# QT_ names. Qt's plug-ins (the offscreen platform of the widget tests) are found in the prefix.
function(vensara_set_test_environment test)
    set(environment ${ARGN})
    if(CMAKE_CROSSCOMPILING)
        list(APPEND environment "QT_PLUGIN_PATH=${VENSARA_WINDOWS_PREFIX}/plugins")
        list(TRANSFORM environment PREPEND WINE REGEX "^QT_")
    endif()
    if(environment)
        set_tests_properties(${test} PROPERTIES ENVIRONMENT "${environment}")
    endif()
endfunction()

# vensara_copy_test_libraries(<test> <libraries...>)
# A library that names shared libraries in its VENSARA_LOADED_BESIDE property has tests that load them at run
# time. On Windows the tests find them in folders beside themselves, of the names of the folders they were
# built in (the build's paths are Linux paths there), so each test gets copies.
function(vensara_copy_test_libraries test)
    foreach(library IN LISTS ARGN)
        set(loaded)
        if(TARGET ${library})
            get_target_property(loaded ${library} VENSARA_LOADED_BESIDE)
        endif()
        if(NOT loaded)
            continue()
        endif()
        foreach(shared IN LISTS loaded)
            set(folder "$<TARGET_FILE_DIR:${test}>/$<PATH:GET_FILENAME,$<TARGET_FILE_DIR:${shared}>>")
            add_custom_command(TARGET ${test} POST_BUILD
                COMMAND "${CMAKE_COMMAND}" -E make_directory "${folder}"
                COMMAND "${CMAKE_COMMAND}" -E copy_if_different $<TARGET_FILE:${shared}> "${folder}"
                VERBATIM)
        endforeach()
    endforeach()
endfunction()

# vensara_add_test(<target> SOURCES <files...> LIBS <libraries...> [TEST_PREFIX <text>] [ENVIRONMENT <VAR=value...>]
#                  [RUN_SERIAL])
# TEST_PREFIX goes before each discovered test's name, so that a family of tests can be picked with ctest -R.
# ENVIRONMENT is set for every discovered test (widget tests use Qt's offscreen platform that way).
# RUN_SERIAL keeps other tests from running beside these: tests that measure real-time behaviour on real devices
# would otherwise fail whenever the machine is busy.
function(vensara_add_test target)
    cmake_parse_arguments(ARG "RUN_SERIAL" "TEST_PREFIX" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    vensara_target_warnings(${target})
    if(CMAKE_CROSSCOMPILING)
        # One Wine start per executable: starting Wine for every single test case would dominate the run.
        add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
        vensara_copy_runtime_dlls(${target})
        vensara_copy_test_libraries(${target} ${ARG_LIBS})
        vensara_set_test_environment(${target} ${ARG_ENVIRONMENT})
        if(ARG_RUN_SERIAL)
            set_tests_properties(${target} PROPERTIES RUN_SERIAL TRUE)
        endif()
    else()
        # An empty value would vanish from the list and shift every property after it, so each goes in only
        # when it is given.
        set(properties)
        if(ARG_ENVIRONMENT)
            list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
        endif()
        if(ARG_RUN_SERIAL)
            list(APPEND properties RUN_SERIAL TRUE)
        endif()
        if(properties)
            gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${ARG_TEST_PREFIX}"
                PROPERTIES ${properties})
        else()
            gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${ARG_TEST_PREFIX}")
        endif()
    endif()
endfunction()

# vensara_test_code_unoptimised_in(<directory>)
# The cross build optimises the program at -O3, which its tests' own code does not need: every target whose
# compiled sources all lie in a tests/ folder (test executables, fixtures, stand-ins) is compiled at -O0 there,
# which took two fifths less time for a test source, while the code under test keeps the program's
# optimisation.
function(vensara_test_code_unoptimised_in directory)
    vensara_our_targets("${directory}" targets)
    foreach(target IN LISTS targets)
        get_target_property(sources ${target} SOURCES)
        get_target_property(source_dir ${target} SOURCE_DIR)
        set(compiled 0)
        set(outside 0)
        foreach(source IN LISTS sources)
            if(NOT source MATCHES "\\.(c|cc|cpp)$")
                continue()
            endif()
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" NORMALIZE OUTPUT_VARIABLE full)
            math(EXPR compiled "${compiled} + 1")
            if(NOT full MATCHES "/tests/")
                math(EXPR outside "${outside} + 1")
            endif()
        endforeach()
        if(compiled GREATER 0 AND outside EQUAL 0)
            target_compile_options(${target} PRIVATE -O0)
        endif()
    endforeach()
endfunction()
