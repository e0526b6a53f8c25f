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

# The game's page: the browser back end (platform/web) and the renderer on
# WebGL 2, the content and the interface's font packed into unhooked.data.
file(GLOB_RECURSE UNHOOKED_BROWSER_SOURCES CONFIGURE_DEPENDS platform/web/*.cpp platform/render/*.cpp)
add_library(unhooked_browser OBJECT ${UNHOOKED_BROWSER_SOURCES} app/web/BrowserRunner.cpp)
target_link_libraries(unhooked_browser PUBLIC unhooked_engine PRIVATE unhooked_warnings)
target_include_directories(unhooked_browser PRIVATE ${CMAKE_SOURCE_DIR})

set(UNHOOKED_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
set(UNHOOKED_PAGE_LINK ${UNHOOKED_WEB_LINK} -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -lidbfs.js -sFORCE_FILESYSTEM=1
    "SHELL:--preload-file ${UNHOOKED_CONTENT_DIR}@/content"
    "SHELL:--preload-file ${UNHOOKED_FONT}@${UNHOOKED_FONT}"
    "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/app/web/pre.js")
# index.html with unhooked.js: the game's page. test.html with
# unhooked_test.js: the same with the report the browser test reads
# (app/web/TestHook.h).
foreach(page IN ITEMS unhooked unhooked_test)
    if(page STREQUAL "unhooked")
        set(hook app/web/NoTestHook.cpp)
        set(html index.html)
    else()
        set(hook app/web/TestHook.cpp)
        set(html test.html)
    endif()
    set(UNHOOKED_PAGE_SCRIPT ${page}.js)
    configure_file(app/web/page.html.in ${CMAKE_BINARY_DIR}/${html} @ONLY)
    add_executable(${page} app/main.cpp ${hook})
    set_target_properties(${page} PROPERTIES SUFFIX ".js")
    target_link_libraries(${page} PRIVATE unhooked_browser unhooked_web_app unhooked_core unhooked_warnings)
    target_link_options(${page} PRIVATE ${UNHOOKED_PAGE_LINK})
    set_property(TARGET ${page} APPEND PROPERTY LINK_DEPENDS
        ${CMAKE_SOURCE_DIR}/app/web/pre.js)
endforeach()
