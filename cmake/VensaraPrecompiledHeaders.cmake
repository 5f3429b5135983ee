# Precompiled headers for our own targets in the clang trees: the common headers of cmake/precompiled_headers.h,
# compiled once per target that has three sources or more to share them. Clang reads from a precompiled header
# only the declarations a source uses; GCC loads the whole image (190 MB for a widgets target) into every
# compile, which cost more than the parsing it saves, so the GCC trees parse the headers each time. Applied
# after every target is defined, so that no folder has to ask for it.

function(vensara_compiled_sources target out)
    get_target_property(sources ${target} SOURCES)
    set(count 0)
    foreach(source IN LISTS sources)
        if(source MATCHES "\\.(cpp|cc)$")
            math(EXPR count "${count} + 1")
        endif()
    endforeach()
    # Qt's meta-object code is compiled as one more source.
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
        math(EXPR count "${count} + 1")
    endif()
    set(${out} ${count} PARENT_SCOPE)
endfunction()

# vensara_our_targets(<directory> <out>)
# Every compiled target of ours defined in the directory and below it; third-party projects built beside ours
# (GoogleTest for the cross build) keep their own settings.
function(vensara_our_targets directory out)
    set(found)
    get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
            list(APPEND found ${target})
        endif()
    endforeach()
    get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${subdirectory}" NORMALIZE ours)
        if(ours)
            vensara_our_targets("${subdirectory}" below)
            list(APPEND found ${below})
        endif()
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

function(vensara_precompile_headers_in directory)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        return()
    endif()
    vensara_our_targets("${directory}" targets)
    foreach(target IN LISTS targets)
        vensara_compiled_sources(${target} count)
        if(count GREATER_EQUAL 3)
            target_precompile_headers(${target} PRIVATE
                "$<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/cmake/precompiled_headers.h>")
        endif()
    endforeach()
endfunction()
