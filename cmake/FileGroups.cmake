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
# Each group is a source file in the build folder that includes its members in
# order; the members stay in the target (so editors and tools see them) but are
# not compiled on their own. A group file is rewritten only when its members
# change, so a configure run does not rebuild everything.
function(unhooked_compile_in_groups target)
    if(NOT UNHOOKED_GROUPED)
        return()
    endif()
    get_target_property(srcs ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(bin ${target} BINARY_DIR)
    set(groups)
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
        set(g "${name}_${group}")
        if(NOT DEFINED members_${g})
            list(APPEND groups ${g})
            set(members_${g} "")
        endif()
        string(APPEND members_${g} "#include \"${abs}\"\n")
        set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    endforeach()
    foreach(g IN LISTS groups)
        set(file "${bin}/groups/${target}/${g}.cpp")
        set(content "// Made by cmake/FileGroups.cmake: the sources compiled together in this group.\n${members_${g}}")
        set(old "")
        if(EXISTS "${file}")
            file(READ "${file}" old)
        endif()
        if(NOT old STREQUAL content)
            file(WRITE "${file}" "${content}")
        endif()
        target_sources(${target} PRIVATE "${file}")
    endforeach()
endfunction()
