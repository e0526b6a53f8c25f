# Grouped builds: the sources of a target are compiled a few at a time in one
# translation unit, so the engine's and the libraries' headers are read and
# their templates instantiated once per group instead of once per file (about
# a third of the compile time of a plain build; the whole test command must
# stay short on a two-core machine). A group holds files of one folder only,
# so helpers a folder's files share (their test rigs, their names in an
# unnamed namespace) meet only neighbours that already know them.
#
# A file whose unnamed-namespace names clash with a neighbour's gets its names
# changed; UNHOOKED_GROUPED=OFF builds every file on its own (a quicker rebuild
# while working on one file).
option(UNHOOKED_GROUPED "Compile the sources a few files of one folder at a time" ON)
set(UNHOOKED_GROUP_SIZE 8 CACHE STRING "How many files of one folder a group holds")

# unhooked_compile_in_groups(target): groups the target's C++ sources by folder.
function(unhooked_compile_in_groups target)
    if(NOT UNHOOKED_GROUPED)
        return()
    endif()
    get_target_property(srcs ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    set(folders)
    foreach(src IN LISTS srcs)
        if(NOT src MATCHES "\\.cpp$")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY "${dir}" OUTPUT_VARIABLE abs)
        cmake_path(GET abs PARENT_PATH folder)
        string(MAKE_C_IDENTIFIER "${folder}" key)
        if(NOT DEFINED count_${key})
            set(count_${key} 0)
        endif()
        math(EXPR group "${count_${key}} / ${UNHOOKED_GROUP_SIZE}")
        math(EXPR count_${key} "${count_${key}} + 1")
        cmake_path(RELATIVE_PATH folder BASE_DIRECTORY "${CMAKE_SOURCE_DIR}" OUTPUT_VARIABLE rel)
        string(MAKE_C_IDENTIFIER "${rel}" name)
        set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${name}_${group}")
    endforeach()
    # CMake's own properties for compiling sources together in named groups.
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()
