# The browser build's programs (docs/web.md).
#
# unhooked_node: the headless game under node, on the host's files (content
# and data folder as on the desktop), for comparing a run with the desktop's.
file(GLOB UNHOOKED_WEB_APP_SOURCES CONFIGURE_DEPENDS app/*.cpp)
list(REMOVE_ITEM UNHOOKED_WEB_APP_SOURCES ${CMAKE_SOURCE_DIR}/app/Placeholder.cpp
    ${CMAKE_SOURCE_DIR}/app/main.cpp ${CMAKE_SOURCE_DIR}/app/WindowedRunner.cpp
    ${CMAKE_SOURCE_DIR}/app/ViewPictures.cpp)
add_library(unhooked_web_app OBJECT ${UNHOOKED_WEB_APP_SOURCES})
target_link_libraries(unhooked_web_app PUBLIC unhooked_core PRIVATE unhooked_warnings)

set(UNHOOKED_WEB_LINK -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864)

add_executable(unhooked_node app/main.cpp app/web/HeadlessOnly.cpp)
target_link_libraries(unhooked_node PRIVATE unhooked_web_app unhooked_core unhooked_warnings)
target_link_options(unhooked_node PRIVATE ${UNHOOKED_WEB_LINK} -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
    # Compiled at once: this emscripten would otherwise fetch() the file, which node cannot.
    -sWASM_ASYNC_COMPILATION=0)
