# Compiler settings shared by every target of our own.

if(VENSARA_SANITIZE)
    add_compile_options(-fsanitize=${VENSARA_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${VENSARA_SANITIZE})
endif()

# Native builds link with mold: our test executables link the whole program each, which GNU ld took about a
# sixth of a build for.
if(NOT CMAKE_CROSSCOMPILING)
    add_link_options(-fuse-ld=mold)
endif()

# Shared libraries refuse unresolved symbols at link time, except where clang's sanitizers link their runtime
# into the executable alone, which then resolves them as the library loads.
if(VENSARA_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(VENSARA_LINK_NO_UNDEFINED "")
else()
    set(VENSARA_LINK_NO_UNDEFINED "LINKER:--no-undefined")
endif()

function(vensara_target_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wimplicit-fallthrough
        # GCC 12 reports false overlaps inside std::string at -O3 (its bug 105651); clang has no such warning.
        $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>
        # Aggregates here give every member a default, so partial designated initialisers are intended.
        -Wno-missing-field-initializers)
    if(VENSARA_WARNINGS_AS_ERRORS)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
