# The browser build's libraries: Bullet and Recast/Detour built for
# WebAssembly by scripts/web-deps.sh into its cache folder, the header-only
# libraries from the desktop's Debian packages (linked into the same folder),
# and OpenAL from emscripten's own library on Web Audio.
set(UNHOOKED_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH
    "Where scripts/web-deps.sh installed the libraries built for WebAssembly")
if(NOT EXISTS "${UNHOOKED_WEB_DEPS}/include/nlohmann/json.hpp")
    message(FATAL_ERROR "The web build's libraries are missing in ${UNHOOKED_WEB_DEPS}: run scripts/web-deps.sh")
endif()

# The emscripten toolchain looks only inside its sysroot; the cache folder is
# the one other place the web build may take libraries from.
list(APPEND CMAKE_FIND_ROOT_PATH "${UNHOOKED_WEB_DEPS}")

function(unhooked_web_library target include_dir)
    set(libs "")
    foreach(name IN LISTS ARGN)
        find_library(UNHOOKED_WEB_LIB_${name} ${name} PATHS "${UNHOOKED_WEB_DEPS}/lib" NO_DEFAULT_PATH)
        if(NOT UNHOOKED_WEB_LIB_${name})
            message(FATAL_ERROR "${target}: lib${name}.a is not in ${UNHOOKED_WEB_DEPS}/lib: run scripts/web-deps.sh")
        endif()
        list(APPEND libs "${UNHOOKED_WEB_LIB_${name}}")
    endforeach()
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    target_include_directories(${target} SYSTEM INTERFACE "${include_dir}")
    target_link_libraries(${target} INTERFACE ${libs})
endfunction()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${UNHOOKED_WEB_DEPS}/include")
add_library(glm::glm INTERFACE IMPORTED GLOBAL)
target_include_directories(glm::glm SYSTEM INTERFACE "${UNHOOKED_WEB_DEPS}/include")

# The same names as the desktop's pkg-config targets, so the rest of the
# build does not tell the two apart.
unhooked_web_library(PkgConfig::BULLET "${UNHOOKED_WEB_DEPS}/include/bullet"
    BulletDynamics BulletCollision LinearMath)
unhooked_web_library(recastnav "${UNHOOKED_WEB_DEPS}/include/recastnavigation"
    DetourCrowd Detour Recast)
add_library(PkgConfig::OPENAL INTERFACE IMPORTED GLOBAL)
target_link_options(PkgConfig::OPENAL INTERFACE -lopenal)

set(STB_INCLUDE_DIR "${UNHOOKED_WEB_DEPS}/include/stb")
